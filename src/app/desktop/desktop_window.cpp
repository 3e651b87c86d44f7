/*
 * Runs the SDL window: each frame passes waiting events to the input handler, runs the device,
 * then draws the object tree and presents it. open creates the window and renderer and hands both
 * to the object, whose destructor frees them. Size, canvas placement and pixel ratio are read from
 * SDL when needed instead of being stored. The queue functions push made-up events into SDL's own
 * queue, so the next frame handles them like real input.
 */
#include "app/desktop/desktop_window.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/desktop_platform.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/picture_store.h"

namespace app {
namespace {

constexpr double kAspect = 9.0 / 16.0;
constexpr int kLargestHeight = 1280;
constexpr double kShareOfDisplay = 0.9;

// A portrait window as tall as fits comfortably on the first display.
void defaultSize(int& width, int& height) {
  // These 800 by 600 bounds stay in place if SDL cannot report the display's.
  SDL_Rect usable{0, 0, 800, 600};
  SDL_GetDisplayUsableBounds(0, &usable);
  height = std::min(kLargestHeight, static_cast<int>(usable.h * kShareOfDisplay));
  width = static_cast<int>(height * kAspect);
  // A usable area of 1920 by 1080 gives a height of 972 and a width of 546. Only when that width
  // exceeds the display is the size worked out from the width instead.
  if (width > usable.w) {
    width = static_cast<int>(usable.w * kShareOfDisplay);
    height = static_cast<int>(width / kAspect);
  }
}

// SDL, its picture and font libraries are started once for the process and
// end with it: quitting SDL would unload the libraries it opened, and with
// them what a leak report needs to name them.
bool startSdl(std::string& error) {
  // Set only at the end, so an attempt that failed is repeated by the next open.
  static bool started = false;
  if (started) return true;
  // Asks for linear filtering of scaled pictures; SDL reads the hint when a texture is created, so
  // it has to be set before that.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  if (TTF_Init() != 0) {
    error = std::string("cannot start the font library: ") + TTF_GetError();
    return false;
  }
  IMG_Init(IMG_INIT_PNG);
  started = true;
  return true;
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::open(engine::Device& device, const Options& options,
                                                   std::string& error) {
  if (!startSdl(error)) return nullptr;
  int width = options.width;
  int height = options.height;
  // One missing side replaces both, so a width given alone is not kept.
  if (width <= 0 || height <= 0) defaultSize(width, height);
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (options.hidden ? SDL_WINDOW_HIDDEN : 0);
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        width, height, flags);
  if (!window) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_Renderer* renderer = nullptr;
  if (!options.software) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  // Also the fallback when no accelerated renderer could be made, so only a failure here is an
  // error.
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    // No DesktopWindow owns the window yet, so it has to be destroyed here.
    SDL_DestroyWindow(window);
    return nullptr;
  }
  return std::unique_ptr<DesktopWindow>(new DesktopWindow(device, window, renderer, options));
}

DesktopWindow::DesktopWindow(engine::Device& device, SDL_Window* window, SDL_Renderer* renderer,
                             const Options& options)
    : device_(device),
      window_(window),
      renderer_(renderer),
      pictures_(std::make_unique<PictureCache>(renderer, options.pictures, device.log(),
                                               [&device](std::string_view id) {
                                                 return device.singleton<engine::PictureStore>().find(id);
                                               })),
      texts_(std::make_unique<TextCache>(renderer, options.font, device.log())),
      tree_(std::make_unique<TreeRenderer>(renderer, *pictures_, *texts_)),
      input_(device) {
  SDL_RendererInfo info{};
  // Asks the renderer what it is instead of going by the option, because open may have fallen back
  // to software.
  software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  SDL_SetWindowMinimumSize(window_, 180, 320);
  // SDL starts with text input on; it follows the edited field from here.
  SDL_StopTextInput();
  // On any other platform the cast gives null and no capture is registered. The callback holds
  // this, so the destructor has to clear it.
  if (auto* platform = dynamic_cast<engine::DesktopPlatform*>(&device_.platform())) {
    platform->setCapture([this](const std::filesystem::path& file) {
      std::string error;
      const bool saved = screenshot(file, error);
      if (!saved) device_.log().warn("Screenshot not saved: " + error);
      return saved;
    });
  }
}

DesktopWindow::~DesktopWindow() {
  if (auto* platform = dynamic_cast<engine::DesktopPlatform*>(&device_.platform())) platform->setCapture({});
  // The tree renderer was given both caches, and they were given the SDL renderer, so teardown
  // goes from user to used. Left to the member destructors, the caches would go only after their
  // renderer was destroyed.
  tree_.reset();
  texts_.reset();
  pictures_.reset();
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

CanvasView DesktopWindow::view() const {
  int w = 0;
  int h = 0;
  // The output size is in real pixels, which on a high-density display outnumber the window's
  // points.
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return CanvasView(w, h);
}

double DesktopWindow::pixelsPerPoint() const {
  int points = 0;
  int ignored = 0;
  int pixels = 0;
  SDL_GetWindowSize(window_, &points, &ignored);
  SDL_GetRendererOutputSize(renderer_, &pixels, &ignored);
  // A window 400 points wide with 800 pixels gives 2; a width of zero gives 1 instead of a
  // division by zero.
  return points > 0 ? double(pixels) / points : 1.0;
}

void DesktopWindow::frame(double dt) {
  // View and ratio stay fixed for this batch of events, while draw fetches the view again and so
  // follows a resize that arrives meanwhile.
  const CanvasView current = view();
  const double ratio = pixelsPerPoint();
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // A window shown again, resized or moved may have lost the pixels the
    // renderer would otherwise keep.
    if (event.type == SDL_WINDOWEVENT) tree_->invalidate();
    input_.handle(event, current, ratio);
  }
  // Runs after the events so that the device sees this frame's input, and before syncTextInput
  // because the frame may change which field is edited.
  device_.runFrame(dt);
  input_.syncTextInput();
  draw();
  SDL_RenderPresent(renderer_);
}

// The software renderer draws into the window's surface, which the frame may
// then write too; any other renderer must never have that surface made.
void DesktopWindow::draw() { tree_->draw(device_, view(), software_ ? SDL_GetWindowSurface(window_) : nullptr); }

bool DesktopWindow::screenshot(const std::filesystem::path& file, std::string& error) {
  // Draws afresh because the back buffer's contents are undefined after a present, and the pixels
  // are read from there.
  draw();
  const CanvasView v = view();
  // Covers the canvas alone, so the bars beside it are left out of the picture.
  const SDL_Rect area{static_cast<int>(std::lround(v.left())), static_cast<int>(std::lround(v.top())),
                      static_cast<int>(std::lround(v.width())), static_cast<int>(std::lround(v.height()))};
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    error = SDL_GetError();
    return false;
  }
  bool saved = SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_RGBA32, surface->pixels, surface->pitch) == 0;
  if (!saved) error = SDL_GetError();
  // A failure falls through instead of returning, so that the surface is freed on every path from
  // here.
  if (saved && IMG_SavePNG(surface, file.c_str()) != 0) {
    error = IMG_GetError();
    saved = false;
  }
  SDL_FreeSurface(surface);
  return saved;
}

void DesktopWindow::queueClick(engine::Vec2 canvasPoint) {
  const PixelPoint pixel = view().toWindow(canvasPoint);
  const double ratio = pixelsPerPoint();
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event event{};
    event.type = type;
    event.button.windowID = SDL_GetWindowID(window_);
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    // SDL's mouse events carry points, not pixels: pixel 300 at a ratio of 2 becomes 150.
    event.button.x = static_cast<Sint32>(pixel.x / ratio);
    event.button.y = static_cast<Sint32>(pixel.y / ratio);
    SDL_PushEvent(&event);
  }
}

void DesktopWindow::queueKey(SDL_Keycode key, Uint16 mod) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.windowID = SDL_GetWindowID(window_);
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = key;
  event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  event.key.keysym.mod = mod;
  SDL_PushEvent(&event);
}

// Text events carry a few bytes each; longer text goes in pieces cut between
// UTF-8 characters.
void DesktopWindow::queueText(const std::string& text) {
  // One byte is left for the terminator, which the zeroed event already holds after the copied
  // piece.
  constexpr std::size_t kPiece = sizeof(SDL_TextInputEvent::text) - 1;
  std::size_t start = 0;
  while (start < text.size()) {
    // Takes a full piece, then steps back while the cut would fall on a UTF-8 continuation byte.
    // With 31-byte pieces, a three-byte character starting at byte 30 moves the cut from 31 to 30
    // and goes whole into the next event.
    std::size_t end = std::min(text.size(), start + kPiece);
    while (end < text.size() && end > start && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(window_);
    std::memcpy(event.text.text, text.data() + start, end - start);
    SDL_PushEvent(&event);
    start = end;
  }
}

void DesktopWindow::resize(int width, int height) { SDL_SetWindowSize(window_, width, height); }

}  // namespace app
