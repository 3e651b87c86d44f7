#include "app/desktop/picture_cache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <bit>

#include "engine/log.h"

namespace app {
namespace {

constexpr int kMinWidth = 16;
constexpr int kMaxWidth = 2048;

// Rasterised widths go up in powers of two, so resizing the window reuses
// textures and a picture exists in a few sizes at most.
int widthBucket(double pixelWidth) {
  const auto wanted = static_cast<unsigned>(std::clamp(pixelWidth, 1.0, double(kMaxWidth)));
  return std::clamp(static_cast<int>(std::bit_ceil(wanted)), kMinWidth, kMaxWidth);
}

}  // namespace

PictureCache::PictureCache(SDL_Renderer* renderer, std::filesystem::path folder, engine::Log& log)
    : renderer_(renderer), folder_(std::move(folder)), log_(log) {}

PictureCache::~PictureCache() {
  for (auto& [key, texture] : textures_) {
    if (texture != placeholder_) SDL_DestroyTexture(texture);
  }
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
  const int width = widthBucket(pixelWidth);
  const auto key = std::make_pair(id, width);
  if (auto it = textures_.find(key); it != textures_.end()) return it->second;
  SDL_Texture* texture = nullptr;
  const auto file = fileOf(id);
  if (file.empty()) {
    texture = markMissing(id, "no file in " + folder_.string());
  } else if (!(texture = load(file, width))) {
    texture = markMissing(id, std::string("cannot be loaded: ") + IMG_GetError());
  }
  textures_[key] = texture;
  return texture;
}

SDL_Texture* PictureCache::load(const std::filesystem::path& file, int width) {
  SDL_RWops* source = SDL_RWFromFile(file.c_str(), "rb");
  if (!source) return nullptr;
  SDL_Surface* surface =
      file.extension() == ".svg" ? IMG_LoadSizedSVG_RW(source, width, 0) : IMG_Load_RW(source, 0);
  SDL_RWclose(source);
  if (!surface) return nullptr;
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
  SDL_FreeSurface(surface);
  if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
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
