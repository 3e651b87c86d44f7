/*
 * Turns text into textures on first request and hands the same texture back while it stays in use.
 * A request goes through the label map, then the font map, then SDL_ttf; a frame counter advanced
 * by endFrame stamps each use and decides what is dropped. The cache owns the textures, so callers
 * must not keep one across endFrame.
 */
#include "app/desktop/text_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "engine/log.h"

namespace app {
namespace {

constexpr int kMinPixelSize = 4;
constexpr int kMaxPixelSize = 400;

}  // namespace

TextCache::TextCache(SDL_Renderer* renderer, std::filesystem::path fontFile, engine::Log& log)
    : renderer_(renderer), fontFile_(std::move(fontFile)), log_(log) {}

TextCache::~TextCache() {
  for (auto& [key, entry] : labels_) {
    if (entry.label.texture) SDL_DestroyTexture(entry.label.texture);
  }
  for (auto& [size, f] : fonts_) TTF_CloseFont(f);
}

TTF_Font* TextCache::font(int pixelSize) {
  if (auto it = fonts_.find(pixelSize); it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(fontFile_.c_str(), pixelSize);
  if (!f) {
    // The failed size is not stored, so a later label tries to open it again, but the error is
    // logged once for all sizes.
    if (!fontFailed_) log_.error("Font " + fontFile_.string() + " cannot be opened: " + TTF_GetError());
    fontFailed_ = true;
    return nullptr;
  }
  TTF_SetFontWrappedAlign(f, TTF_WRAPPED_ALIGN_CENTER);
  fonts_[pixelSize] = f;
  return f;
}

TextCache::Label TextCache::get(const std::string& text, int pixelSize, int wrapWidth) {
  if (text.empty()) return {};
  pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
  // Keeps the wrap width above zero, which SDL_ttf would take as wrapping at newlines only.
  wrapWidth = std::max(wrapWidth, pixelSize);
  const auto key = std::make_tuple(text, pixelSize, wrapWidth);
  if (auto it = labels_.find(key); it != labels_.end()) {
    it->second.lastUsed = frame_;
    return it->second.label;
  }
  Entry entry;
  entry.lastUsed = frame_;
  if (TTF_Font* f = font(pixelSize)) {
    const SDL_Color white{255, 255, 255, 255};
    if (SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, static_cast<Uint32>(wrapWidth))) {
      entry.label = {SDL_CreateTextureFromSurface(renderer_, surface), surface->w, surface->h};
      SDL_FreeSurface(surface);
      if (entry.label.texture) SDL_SetTextureBlendMode(entry.label.texture, SDL_BLENDMODE_BLEND);
    }
  }
  // A failed label is stored as well, so it is not rendered anew every frame.
  labels_[key] = entry;
  return entry.label;
}

void TextCache::endFrame() {
  ++frame_;
  if (frame_ % kKeepFrames != 0) return;
  std::erase_if(labels_, [this](auto& item) {
    // Sweeps run every 120 frames: a label last used at frame 1 is 119 old at frame 120, stays,
    // and goes at 240.
    if (frame_ - item.second.lastUsed < kKeepFrames) return false;
    if (item.second.label.texture) SDL_DestroyTexture(item.second.label.texture);
    return true;
  });
}

}  // namespace app
