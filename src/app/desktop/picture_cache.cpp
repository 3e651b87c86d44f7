#include "app/desktop/picture_cache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <bit>

#include "app/desktop/picture_runs.h"
#include "engine/log.h"
#include "engine/picture_decoder.h"

namespace app {
namespace {

constexpr int kMinWidth = 16;
constexpr std::string_view kDownloadPrefix = "url:";
constexpr int kMaxWidth = 2048;

// Rasterised widths go up in powers of two, so resizing the window reuses
// textures and a picture exists in a few sizes at most.
int widthBucket(double pixelWidth) {
  const auto wanted = static_cast<unsigned>(std::clamp(pixelWidth, 1.0, double(kMaxWidth)));
  return std::clamp(static_cast<int>(std::bit_ceil(wanted)), kMinWidth, kMaxWidth);
}

// Multiplies every pixel's colour by 0xRRGGBB, as a tint does.
void multiply(SDL_Surface* surface, Uint32 tint) {
  const Uint32 r = (tint >> 16) & 0xFF, g = (tint >> 8) & 0xFF, b = tint & 0xFF;
  for (int y = 0; y < surface->h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < surface->w; ++x) {
      const Uint32 p = row[x];
      row[x] = (p & 0xFF000000) | ((((p >> 16) & 0xFF) * r / 255) << 16) | ((((p >> 8) & 0xFF) * g / 255) << 8) |
               ((p & 0xFF) * b / 255);
    }
  }
}

// The SVG rasteriser keeps the picture's proportions, so a rectangle of
// other proportions (even by a rounded pixel) gets a picture a little off its
// size; stretched here once, it is copied pixel for pixel ever after instead
// of being scaled at every frame. Takes `surface`; null on failure.
SDL_Surface* stretchedTo(SDL_Surface* surface, int width, int height) {
  if (surface->w == width && surface->h == height) return surface;
  SDL_Surface* sized = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (sized && SDL_SoftStretchLinear(surface, nullptr, sized, nullptr) != 0) {
    SDL_FreeSurface(sized);
    sized = nullptr;
  }
  SDL_FreeSurface(surface);
  return sized;
}

// The picture turned clockwise by quarter turns. Takes `surface`; null on failure.
SDL_Surface* turned(SDL_Surface* surface, int turns) {
  const int w = surface->w;
  const int h = surface->h;
  const bool across = turns % 2 != 0;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, across ? h : w, across ? w : h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (out) {
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
      for (int x = 0; x < w; ++x) {
        const int tx = turns == 1 ? h - 1 - y : turns == 2 ? w - 1 - x : y;
        const int ty = turns == 1 ? x : turns == 2 ? h - 1 - y : w - 1 - x;
        reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + ty * out->pitch)[tx] = row[x];
      }
    }
  }
  SDL_FreeSurface(surface);
  return out;
}

// A picture without any pixel at all is not drawn.
enum class Coverage { Empty, Partial, Opaque };

Coverage coverage(const SDL_Surface* surface) {
  bool anyShown = false;
  bool allOpaque = true;
  for (int y = 0; y < surface->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < surface->w; ++x) {
      const Uint32 alpha = row[x] >> 24;
      anyShown = anyShown || alpha != 0;
      allOpaque = allOpaque && alpha == 0xFF;
    }
  }
  return allOpaque ? Coverage::Opaque : anyShown ? Coverage::Partial : Coverage::Empty;
}

}  // namespace

PictureCache::PictureCache(SDL_Renderer* renderer, std::filesystem::path folder, engine::Log& log,
                           Downloads downloads)
    : renderer_(renderer), folder_(std::move(folder)), log_(log), downloads_(std::move(downloads)) {
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

PictureCache::~PictureCache() {
  for (auto& [key, texture] : textures_) {
    if (texture != placeholder_) SDL_DestroyTexture(texture);
  }
  for (auto& [key, entry] : exact_) destroyExact(entry.texture);
  for (auto& [id, texture] : downloadedTextures_) SDL_DestroyTexture(texture);
  if (placeholder_) SDL_DestroyTexture(placeholder_);
}

std::filesystem::path PictureCache::fileOf(const std::string& id) {
  if (auto it = files_.find(id); it != files_.end()) return it->second;
  std::filesystem::path file;
  // Ids are names, never paths: anything else could reach outside the folder.
  const bool plainName = !id.empty() && id.find_first_of("/\\:") == std::string::npos && id[0] != '.';
  if (plainName) {
    for (const char* extension : {".svg", ".png"}) {
      const auto candidate = folder_ / (id + extension);
      if (std::filesystem::is_regular_file(candidate)) {
        file = candidate;
        break;
      }
    }
  }
  files_[id] = file;
  return file;
}

bool PictureCache::has(const std::string& id) { return !fileOf(id).empty(); }

SDL_Texture* PictureCache::get(const std::string& id, double pixelWidth) {
  if (id.starts_with(kDownloadPrefix)) return downloaded(id);
  const int width = widthBucket(pixelWidth);
  const auto key = std::make_pair(id, width);
  if (auto it = textures_.find(key); it != textures_.end()) return it->second;
  SDL_Texture* texture = nullptr;
  const auto file = fileOf(id);
  if (file.empty()) {
    texture = markMissing(id, "no file in " + folder_.string());
  } else if (!(texture = load(file, width, 0))) {
    texture = markMissing(id, std::string("cannot be loaded: ") + IMG_GetError());
  }
  textures_[key] = texture;
  return texture;
}

SDL_Texture* PictureCache::exact(const std::string& id, int width, int height, Uint32 tint, int turns) {
  if (width < 1 || height < 1 || width > kMaxWidth || height > kMaxWidth) return nullptr;
  const auto key = std::make_tuple(id, width, height, tint, turns % 4);
  auto [it, added] = exact_.try_emplace(key);
  Exact& entry = it->second;
  entry.lastUsed = frame_;
  if (added) {
    entry.firstAsked = frame_;
    return nullptr;
  }
  if (entry.loaded || entry.firstAsked == frame_) return entry.texture;
  entry.loaded = true;
  const auto file = fileOf(id);
  // A picture that fails here is drawn scaled, where the failure is logged.
  if (!file.empty() && file.extension() == ".svg") entry.texture = load(file, width, height, tint, turns % 4, true);
  return entry.texture;
}

SDL_Texture* PictureCache::peekExact(const std::string& id, int width, int height, Uint32 tint, int turns) const {
  const auto it = exact_.find(std::make_tuple(id, width, height, tint, turns % 4));
  return it == exact_.end() ? nullptr : it->second.texture;
}

void PictureCache::endFrame() {
  ++frame_;
  if (frame_ % kKeepFrames != 0) return;
  std::erase_if(exact_, [this](auto& item) {
    if (frame_ - item.second.lastUsed < kKeepFrames) return false;
    destroyExact(item.second.texture);
    return true;
  });
}

void PictureCache::destroyExact(SDL_Texture* texture) {
  if (!texture) return;
  pixels_.erase(texture);
  empty_.erase(texture);
  SDL_DestroyTexture(texture);
}

const PictureRuns* PictureCache::pixelsOf(const SDL_Texture* texture) const {
  const auto it = pixels_.find(texture);
  return it == pixels_.end() ? nullptr : it->second.get();
}

bool PictureCache::isEmpty(const SDL_Texture* texture) const { return empty_.contains(texture); }

// Textures are kept in the renderers' native format, so that drawing never
// converts pixels. A picture without any translucent pixel (the board) is
// copied rather than blended, which costs a fraction per pixel; on the
// software renderer an exact one keeps its pixels for direct drawing.
SDL_Texture* PictureCache::load(const std::filesystem::path& file, int width, int height, Uint32 tint, int turns,
                                bool exact) {
  SDL_RWops* source = SDL_RWFromFile(file.c_str(), "rb");
  if (!source) return nullptr;
  SDL_Surface* loaded =
      file.extension() == ".svg" ? IMG_LoadSizedSVG_RW(source, width, height) : IMG_Load_RW(source, 0);
  SDL_RWclose(source);
  if (!loaded) return nullptr;
  SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (surface && height > 0) surface = stretchedTo(surface, width, height);
  if (surface && turns != 0) surface = turned(surface, turns);
  if (!surface) return nullptr;
  if (tint != 0xFFFFFF) multiply(surface, tint);
  const Coverage covered = coverage(surface);
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
  if (texture && exact && software_ && !plain_) {
    pixels_[texture] = std::make_unique<PictureRuns>(surface);
  } else {
    SDL_FreeSurface(surface);
  }
  const bool opaque = covered == Coverage::Opaque && !plain_;
  if (!texture) return nullptr;
  SDL_SetTextureBlendMode(texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  if (covered == Coverage::Empty) empty_.insert(texture);
  return texture;
}

// A download may arrive any time: until it does the placeholder shows, and
// it is looked for again at every draw.
SDL_Texture* PictureCache::downloaded(const std::string& id) {
  if (auto it = downloadedTextures_.find(id); it != downloadedTextures_.end()) return it->second;
  const engine::DecodedPicture* picture = downloads_ ? downloads_(id) : nullptr;
  if (!picture || picture->width < 1 || picture->height < 1 ||
      picture->rgba.size() != std::size_t(picture->width) * picture->height * 4) {
    return markMissing(id, "not downloaded");
  }
  SDL_Surface* rgba = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(picture->rgba.data()),
                                                         picture->width, picture->height, 32, picture->width * 4,
                                                         SDL_PIXELFORMAT_RGBA32);
  SDL_Surface* surface = rgba ? SDL_ConvertSurfaceFormat(rgba, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
  if (rgba) SDL_FreeSurface(rgba);
  SDL_Texture* texture = surface ? SDL_CreateTextureFromSurface(renderer_, surface) : nullptr;
  if (surface) SDL_FreeSurface(surface);
  if (!texture) return markMissing(id, std::string("cannot be drawn: ") + SDL_GetError());
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  downloadedTextures_[id] = texture;
  return texture;
}

SDL_Texture* PictureCache::markMissing(const std::string& id, const std::string& why) {
  if (missing_.insert(id).second) log_.warn("Picture " + (id.empty() ? std::string("(none)") : id) + " " + why);
  return makePlaceholder();
}

// Magenta and black squares: impossible to mistake for a finished picture.
SDL_Texture* PictureCache::makePlaceholder() {
  if (placeholder_) return placeholder_;
  constexpr int kSide = 8;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return nullptr;
  auto* pixels = static_cast<Uint32*>(surface->pixels);
  const Uint32 magenta = SDL_MapRGBA(surface->format, 255, 0, 255, 255);
  const Uint32 black = SDL_MapRGBA(surface->format, 0, 0, 0, 255);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) pixels[y * surface->pitch / 4 + x] = ((x / 2 + y / 2) % 2) ? black : magenta;
  }
  placeholder_ = SDL_CreateTextureFromSurface(renderer_, surface);
  SDL_FreeSurface(surface);
  if (placeholder_) SDL_SetTextureScaleMode(placeholder_, SDL_ScaleModeNearest);
  return placeholder_;
}

}  // namespace app
