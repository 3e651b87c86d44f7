#include "app/desktop/tree_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "app/desktop/animation_style.h"
#include "app/desktop/picture_cache.h"
#include "app/desktop/surface_pixels.h"
#include "app/desktop/text_cache.h"
#include "engine/animator.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/text.h"
#include "engine/toggle.h"

namespace app {
namespace {

constexpr SDL_Color kBars{12, 14, 22, 255};
constexpr SDL_Color kCanvasBackground{28, 36, 58, 255};
constexpr int kRingSegments = 64;
constexpr double kMaxCellPixels = 256;
constexpr int kMaxFlipFrames = 16;
// Input fields without a label of their own show their text at this share of their height.
constexpr double kFieldTextShare = 0.45;
constexpr engine::Color kPlaceholderColour{0.55, 0.57, 0.62, 1};
constexpr engine::Color kFieldTextColour{0.1, 0.1, 0.12, 1};

Uint8 channel(double value) { return static_cast<Uint8>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); }

SDL_Color toSdl(engine::Color c, double alpha) { return {channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha)}; }

double length(engine::Vec2 v) { return std::hypot(v.x, v.y); }

Uint32 rgbOf(SDL_Color c) { return (Uint32(c.r) << 16) | (Uint32(c.g) << 8) | c.b; }

// Labels in upright, unmirrored placements are copied straight; turned or
// flipped ones go through triangles.
std::optional<SDL_Rect> uprightRect(const engine::Placement& place, const CanvasView& view) {
  constexpr double kTolerance = 1e-6;
  if (std::abs(place.halfWidth.y) > kTolerance || std::abs(place.halfHeight.x) > kTolerance) return std::nullopt;
  if (place.halfWidth.x <= 0 || place.halfHeight.y <= 0) return std::nullopt;
  const PixelPoint topLeft = view.toWindow(place.at(-1, 1));
  const PixelPoint bottomRight = view.toWindow(place.at(1, -1));
  const int left = static_cast<int>(std::lround(topLeft.x));
  const int top = static_cast<int>(std::lround(topLeft.y));
  return SDL_Rect{left, top, static_cast<int>(std::lround(bottomRight.x)) - left,
                  static_cast<int>(std::lround(bottomRight.y)) - top};
}

// A picture upright or turned by whole quarter turns (a board turned to its
// player, with everything on it) covers a pixel rectangle: its texture can
// be made in that turn once and then copied straight. Mirrored or slanted
// placements have none.
struct PixelPlace {
  SDL_Rect rect;      // in the window
  int width, height;  // the picture's own size in pixels, before its turn
  int turns;          // clockwise quarter turns on the screen
};

std::optional<PixelPlace> pixelPlace(const engine::Placement& place, const CanvasView& view) {
  constexpr double kTolerance = 1e-6;
  const PixelPoint topLeft = view.toWindow(place.at(-1, 1));
  const PixelPoint topRight = view.toWindow(place.at(1, 1));
  const PixelPoint bottomLeft = view.toWindow(place.at(-1, -1));
  // The picture's rightward and downward edges on the screen.
  const double ax = topRight.x - topLeft.x, ay = topRight.y - topLeft.y;
  const double bx = bottomLeft.x - topLeft.x, by = bottomLeft.y - topLeft.y;
  const bool level = std::abs(ay) < kTolerance && std::abs(bx) < kTolerance;
  const bool upright = std::abs(ax) < kTolerance && std::abs(by) < kTolerance;
  int turns = -1;
  if (level && ax > 0 && by > 0) turns = 0;
  if (upright && ay > 0 && bx < 0) turns = 1;
  if (level && ax < 0 && by < 0) turns = 2;
  if (upright && ay < 0 && bx > 0) turns = 3;
  if (turns < 0) return std::nullopt;
  const double x0 = std::min({topLeft.x, topRight.x, bottomLeft.x, topRight.x + bx});
  const double x1 = std::max({topLeft.x, topRight.x, bottomLeft.x, topRight.x + bx});
  const double y0 = std::min({topLeft.y, topRight.y, bottomLeft.y, topRight.y + by});
  const double y1 = std::max({topLeft.y, topRight.y, bottomLeft.y, topRight.y + by});
  const int left = static_cast<int>(std::lround(x0));
  const int top = static_cast<int>(std::lround(y0));
  const SDL_Rect rect{left, top, static_cast<int>(std::lround(x1)) - left, static_cast<int>(std::lround(y1)) - top};
  return turns % 2 == 0 ? PixelPlace{rect, rect.w, rect.h, turns} : PixelPlace{rect, rect.h, rect.w, turns};
}

// The extra transform of an animation look, about the object's centre.
engine::Affine lookTransform(const AnimationLook& look) {
  engine::RectTransform extra;
  extra.anchoredPosition = look.offset;
  extra.scale = {look.scale, look.scale, 1};
  extra.rotation = look.rotation;
  return engine::localTransform(extra);
}

}  // namespace

TreeRenderer::TreeRenderer(SDL_Renderer* renderer, PictureCache& pictures, TextCache& texts)
    : renderer_(renderer), pictures_(pictures), texts_(texts) {
  SDL_RendererInfo info{};
  keepsPixels_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

void TreeRenderer::draw(engine::Device& device, const CanvasView& view, SDL_Surface* target) {
  view_ = &view;
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const bool usable = target && keepsPixels_ && target->w == width && target->h == height && writesDirectly(*target);
  target_ = usable ? target : nullptr;
  images_ = 0;
  labels_ = 0;
  clock_ = device.realTime();
  const auto roots = engine::drawnRoots(device);
  std::optional<SDL_Rect> cover;
  for (engine::GameObject* root : roots) findCover(*root, engine::Affine{}, 1.0, cover);
  frame_.clear();
  fillBackground(view, cover);
  for (engine::GameObject* root : roots) drawNode(*root, engine::Affine{}, 1.0);
  present();
  texts_.endFrame();
  pictures_.endFrame();
}

void TreeRenderer::present() {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  if (!keepsPixels_ || !onScreen_ || width != outputWidth_ || height != outputHeight_) {
    frame_.replay(renderer_, target_, nullptr);
    redrawn_ = long(width) * height;
  } else {
    redrawn_ = 0;
    for (const SDL_Rect& area : frame_.differences(shown_)) {
      frame_.replay(renderer_, target_, &area);
      redrawn_ += long(area.w) * area.h;
    }
  }
  std::swap(frame_, shown_);
  onScreen_ = true;
  outputWidth_ = width;
  outputHeight_ = height;
}

// The bars and the canvas are filled once each, pixels copied, not blended,
// the canvas around the cover only.
void TreeRenderer::fillBackground(const CanvasView& view, const std::optional<SDL_Rect>& cover) {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const int x0 = int(std::lround(view.left()));
  const int y0 = int(std::lround(view.top()));
  const int x3 = int(std::lround(view.left() + view.width()));
  const int y3 = int(std::lround(view.top() + view.height()));
  const SDL_Rect bars[] = {
      {0, 0, x0, height}, {x3, 0, width - x3, height}, {x0, 0, x3 - x0, y0}, {x0, y3, x3 - x0, height - y3}};
  for (const SDL_Rect& bar : bars) frame_.fill(bar, kBars, SDL_BLENDMODE_NONE);
  frame_.beginCanvas({x0, y0, x3 - x0, y3 - y0});
  if (!cover) return frame_.fill({x0, y0, x3 - x0, y3 - y0}, kCanvasBackground, SDL_BLENDMODE_NONE);
  const int x1 = cover->x, x2 = cover->x + cover->w, y1 = cover->y, y2 = cover->y + cover->h;
  const SDL_Rect around[] = {
      {x0, y0, x3 - x0, y1 - y0}, {x0, y2, x3 - x0, y3 - y2}, {x0, y1, x1 - x0, y2 - y1}, {x2, y1, x3 - x2, y2 - y1}};
  for (const SDL_Rect& part : around) frame_.fill(part, kCanvasBackground, SDL_BLENDMODE_NONE);
}

TreeRenderer::NodeLook TreeRenderer::lookOf(const engine::GameObject& node, const engine::Affine& parentToCanvas,
                                            double alpha) {
  NodeLook look{parentToCanvas * engine::localTransform(node.rect()), alpha, 0, node.getComponent<engine::Image>()};
  if (const auto* animator = node.getComponent<engine::Animator>(); animator && animator->isPlaying()) {
    const AnimationLook played = animationLook(*animator, look.image ? flipFrames(look.image->picture) : 0);
    look.toCanvas = look.toCanvas * lookTransform(played);
    look.alpha *= played.alpha;
    look.flipFrame = played.flipFrame;
  }
  if (look.image && !look.image->visible) look.image = nullptr;
  if (look.image) look.toCanvas = look.toCanvas * lookTransform(ambientLook(look.image->picture, clock_));
  return look;
}

// The largest upright rectangle an opaque picture covers this frame: the
// background under it would be painted over anyway, so it is not filled.
void TreeRenderer::findCover(const engine::GameObject& node, const engine::Affine& parentToCanvas, double alpha,
                             std::optional<SDL_Rect>& cover) {
  if (node.destroyed() || !node.activeSelf()) return;
  const NodeLook look = lookOf(node, parentToCanvas, alpha);
  if (look.alpha <= 0) return;
  if (look.image && look.alpha >= 1 && look.image->tint.a >= 1 && look.image->fillAmount >= 1 && look.flipFrame == 0 &&
      !look.image->picture.empty()) {
    const auto at = pixelPlace(engine::placementOf(look.toCanvas, node.rect().size), *view_);
    SDL_Texture* texture = at ? pictures_.peekExact(pictureShown(*look.image, 0), at->width, at->height,
                                                    rgbOf(toSdl(look.image->tint, 1)), at->turns)
                              : nullptr;
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    if (texture) SDL_GetTextureBlendMode(texture, &mode);
    if (mode == SDL_BLENDMODE_NONE && (!cover || at->rect.w * at->rect.h > cover->w * cover->h)) cover = at->rect;
  }
  for (const auto& child : node.children()) findCover(*child, look.toCanvas, look.alpha, cover);
}

void TreeRenderer::drawNode(const engine::GameObject& node, const engine::Affine& parentToCanvas, double alpha) {
  if (node.destroyed() || !node.activeSelf()) return;
  const NodeLook look = lookOf(node, parentToCanvas, alpha);
  if (look.alpha <= 0) return;
  const engine::Affine& toCanvas = look.toCanvas;
  alpha = look.alpha;
  const engine::Placement place = engine::placementOf(toCanvas, node.rect().size);
  if (look.image) drawImage(*look.image, place, alpha, look.flipFrame);
  if (const auto* text = node.getComponent<engine::Text>()) {
    drawLabel(text->text, text->color, text->fontSize * length(toCanvas.applyLinear({0, 1})), place, alpha);
  } else if (const auto* field = node.getComponent<engine::InputField>()) {
    drawField(*field, place, alpha);
  }
  for (const auto& child : node.children()) drawNode(*child, toCanvas, alpha);
}

// The flip-book frame while one plays; a toggle that is on shows "<id>_on".
std::string TreeRenderer::pictureShown(const engine::Image& image, int flipFrame) {
  if (flipFrame > 0) return image.picture + "_" + std::to_string(flipFrame);
  const auto* toggle = image.gameObject().getComponent<engine::Toggle>();
  if (toggle && toggle->isOn() && !image.picture.empty() && pictures_.has(image.picture + "_on")) {
    return image.picture + "_on";
  }
  return image.picture;
}

int TreeRenderer::flipFrames(const std::string& id) {
  if (auto it = flipFrames_.find(id); it != flipFrames_.end()) return it->second;
  int frames = 0;
  while (frames < kMaxFlipFrames && pictures_.has(id + "_" + std::to_string(frames + 1))) ++frames;
  flipFrames_[id] = frames;
  return frames;
}

void TreeRenderer::drawImage(const engine::Image& image, const engine::Placement& place, double alpha,
                             int flipFrame) {
  const double fill = std::clamp(image.fillAmount, 0.0, 1.0);
  if (fill <= 0 || image.tint.a * alpha <= 0) return;
  const SDL_Color color = toSdl(image.tint, alpha);
  ++images_;
  const std::string id = pictureShown(image, flipFrame);
  if (fill >= 1) {
    if (const auto at = pixelPlace(place, *view_)) {
      if (id.empty()) return frame_.fill(at->rect, color, SDL_BLENDMODE_BLEND);
      if (SDL_Texture* exact = pictures_.exact(id, at->width, at->height, rgbOf(color), at->turns)) {
        if (!pictures_.isEmpty(exact)) {
          frame_.copy(exact, at->rect, {255, 255, 255, color.a}, pictures_.pixelsOf(exact));
        }
        return;
      }
    }
  }
  const double pixelWidth = 2 * length(place.halfWidth) * view_->scale();
  SDL_Texture* texture = id.empty() ? nullptr : pictures_.get(id, pixelWidth);
  if (texture && pictures_.isEmpty(texture)) return;
  if (fill >= 1) return fillQuad(texture, place, color, 0, 1, 0, 1);
  switch (image.fillMethod) {
    case engine::Image::FillMethod::Horizontal:
      return fillQuad(texture, place, color, 0, fill, 0, 1);
    case engine::Image::FillMethod::Vertical:
      return fillQuad(texture, place, color, 0, 1, 1 - fill, 1);
    case engine::Image::FillMethod::Radial360:
      return fillRing(texture, place, color, fill);
  }
}

// Draws the part [u0, u1] × [v0, v1] of the picture (texture coordinates, v
// down) where it lies in the rectangle, in cells of at most kMaxCellPixels a
// side: SDL's software renderer crashes on a large triangle of a large
// texture (a window of 1000 × 1500 pixels on its first frame).
void TreeRenderer::fillQuad(SDL_Texture* texture, const engine::Placement& place, SDL_Color color, double u0,
                            double u1, double v0, double v1) {
  vertices_.clear();
  indices_.clear();
  auto corner = [&](double u, double v) {
    const PixelPoint p = view_->toWindow(place.at(2 * u - 1, 1 - 2 * v));
    vertices_.push_back({{float(p.x), float(p.y)}, color, {float(u), float(v)}});
  };
  const double widthPx = 2 * length(place.halfWidth) * view_->scale() * (u1 - u0);
  const double heightPx = 2 * length(place.halfHeight) * view_->scale() * (v1 - v0);
  const int across = std::max(1, static_cast<int>(std::ceil(widthPx / kMaxCellPixels)));
  const int down = std::max(1, static_cast<int>(std::ceil(heightPx / kMaxCellPixels)));
  // Four triangles about each cell's centre, not two: SDL's software
  // renderer takes two for a turned copy and then reads outside the texture.
  static constexpr int kCell[] = {4, 0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0};
  for (int j = 0; j < down; ++j) {
    for (int i = 0; i < across; ++i) {
      const double left = u0 + (u1 - u0) * i / across, right = u0 + (u1 - u0) * (i + 1) / across;
      const double top = v0 + (v1 - v0) * j / down, bottom = v0 + (v1 - v0) * (j + 1) / down;
      const int first = static_cast<int>(vertices_.size());
      corner(left, top);
      corner(right, top);
      corner(right, bottom);
      corner(left, bottom);
      corner((left + right) / 2, (top + bottom) / 2);
      for (int k : kCell) indices_.push_back(first + k);
    }
  }
  frame_.triangles(texture, vertices_, indices_);
}

// A ring or pie growing clockwise from twelve o'clock: a fan from the centre
// to the rectangle's edge. Segment ends fall on the corners (every eighth of
// a turn), so a whole turn covers the rectangle exactly.
void TreeRenderer::fillRing(SDL_Texture* texture, const engine::Placement& place, SDL_Color color, double fill) {
  vertices_.clear();
  indices_.clear();
  auto point = [&](double u, double v) {
    const PixelPoint p = view_->toWindow(place.at(u, v));
    vertices_.push_back({{float(p.x), float(p.y)}, color, {float((u + 1) / 2), float((1 - v) / 2)}});
  };
  auto edge = [&](double angle) {
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    const double k = 1 / std::max(std::abs(s), std::abs(c));
    point(s * k, c * k);
  };
  point(0, 0);
  const double end = 2 * std::numbers::pi * fill;
  const int whole = static_cast<int>(fill * kRingSegments);
  for (int i = 0; i <= whole; ++i) edge(2 * std::numbers::pi * i / kRingSegments);
  edge(end);
  for (int i = 1; i + 1 < static_cast<int>(vertices_.size()); ++i) {
    indices_.insert(indices_.end(), {0, i, i + 1});
  }
  frame_.triangles(texture, vertices_, indices_);
}

// A label is centred in its rectangle, wrapped at its width, upright in the
// rectangle's turn.
void TreeRenderer::drawLabel(const std::string& text, engine::Color color, double fontSize,
                             const engine::Placement& place, double alpha) {
  if (text.empty() || color.a * alpha <= 0) return;
  const double pixelSize = fontSize * view_->scale();
  const double widthPx = 2 * length(place.halfWidth) * view_->scale();
  const TextCache::Label label = texts_.get(text, int(std::lround(pixelSize)), int(std::lround(widthPx)));
  if (!label.texture) return;
  ++labels_;
  // Half the label's size along the rectangle's own axes, in canvas units.
  const double w = length(place.halfWidth);
  const double h = length(place.halfHeight);
  if (w <= 0 || h <= 0) return;
  const engine::Placement sized{place.centre, place.halfWidth * (label.width / 2.0 / view_->scale() / w),
                                place.halfHeight * (label.height / 2.0 / view_->scale() / h)};
  if (uprightRect(place, *view_)) {
    const PixelPoint centre = view_->toWindow(place.centre);
    const SDL_Rect rect{static_cast<int>(std::lround(centre.x - label.width / 2.0)),
                        static_cast<int>(std::lround(centre.y - label.height / 2.0)), label.width, label.height};
    return frame_.copy(label.texture, rect, toSdl(color, alpha));
  }
  fillQuad(label.texture, sized, toSdl(color, alpha), 0, 1, 0, 1);
}

// Fields that carry no label of their own show their text, or the
// placeholder in grey, and a blinking caret while the keyboard edits them.
void TreeRenderer::drawField(const engine::InputField& field, const engine::Placement& place, double alpha) {
  const double fontSize = 2 * length(place.halfHeight) * kFieldTextShare;
  const bool editing = field.isEditing();
  const bool caretOn = editing && std::fmod(clock_, 1.0) < 0.5;
  if (field.text().empty() && !editing) {
    drawLabel(field.placeholder, kPlaceholderColour, fontSize, place, alpha);
    return;
  }
  drawLabel(field.shownText() + (caretOn ? "|" : " "), kFieldTextColour, fontSize, place, alpha);
}

}  // namespace app
