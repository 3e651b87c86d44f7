#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/desktop/canvas_view.h"
#include "app/desktop/picture_cache.h"
#include "app/desktop/text_cache.h"
#include "app/desktop/tree_renderer.h"
#include "engine/device.h"

namespace app_tests {

// The renderer drawing into a 108 × 192 surface (a tenth of the canvas) with
// SDL's software renderer: no display needed, every pixel readable.
class SoftwareCanvas {
 public:
  static constexpr int kWidth = 108;
  static constexpr int kHeight = 192;

  explicit SoftwareCanvas(engine::Device& device, app::PictureCache::Downloads downloads = {})
      : device_(device) {
    TTF_Init();
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    pictures_ = std::make_unique<app::PictureCache>(renderer_, std::filesystem::path(LUDO_SOURCE_DIR) / "assets/pictures",
                                                    device.log(), std::move(downloads));
    texts_ = std::make_unique<app::TextCache>(renderer_, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                              device.log());
    tree_ = std::make_unique<app::TreeRenderer>(renderer_, *pictures_, *texts_);
  }
  ~SoftwareCanvas() {
    tree_.reset();
    texts_.reset();
    pictures_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }

  void draw() { tree_->draw(device_, app::CanvasView(kWidth, kHeight)); }

  // The colour at a canvas point.
  std::array<int, 3> at(engine::Vec2 canvas) const {
    const app::PixelPoint p = app::CanvasView(kWidth, kHeight).toWindow(canvas);
    const int x = std::clamp(static_cast<int>(p.x), 0, kWidth - 1);
    const int y = std::clamp(static_cast<int>(p.y), 0, kHeight - 1);
    const Uint32 pixel = static_cast<const Uint32*>(surface_->pixels)[y * surface_->pitch / 4 + x];
    Uint8 r, g, b;
    SDL_GetRGB(pixel, surface_->format, &r, &g, &b);
    return {r, g, b};
  }

  // Every pixel, row by row.
  std::vector<std::uint32_t> pixels() const {
    std::vector<std::uint32_t> all;
    for (int y = 0; y < kHeight; ++y) {
      const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch);
      all.insert(all.end(), row, row + kWidth);
    }
    return all;
  }

  SDL_Renderer* renderer() { return renderer_; }
  app::PictureCache& pictures() { return *pictures_; }
  app::TreeRenderer& tree() { return *tree_; }

 private:
  engine::Device& device_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<app::PictureCache> pictures_;
  std::unique_ptr<app::TextCache> texts_;
  std::unique_ptr<app::TreeRenderer> tree_;
};

}  // namespace app_tests
