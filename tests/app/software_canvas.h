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

// The renderer drawing into a surface with SDL's software renderer, by
// default 108 × 192 (a tenth of the canvas): no display needed, every pixel
// readable. It writes the surface directly where it can, as in a window on
// the software renderer; plain, SDL blends every picture.
class SoftwareCanvas {
 public:
  static constexpr int kWidth = 108;
  static constexpr int kHeight = 192;
  struct Setup {
    int width = kWidth;
    int height = kHeight;
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    bool plain = false;
  };

  explicit SoftwareCanvas(engine::Device& device, app::PictureCache::Downloads downloads = {})
      : SoftwareCanvas(device, Setup{}, std::move(downloads)) {}
  SoftwareCanvas(engine::Device& device, const Setup& setup, app::PictureCache::Downloads downloads = {})
      : device_(device), setup_(setup) {
    TTF_Init();
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, setup.width, setup.height, 32, setup.format);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    pictures_ = std::make_unique<app::PictureCache>(renderer_, std::filesystem::path(LUDO_SOURCE_DIR) / "assets/pictures",
                                                    device.log(), std::move(downloads));
    pictures_->setPlainBlending(setup.plain);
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

  void draw() { tree_->draw(device_, app::CanvasView(setup_.width, setup_.height), setup_.plain ? nullptr : surface_); }

  // The colour at a canvas point.
  std::array<int, 3> at(engine::Vec2 canvas) const {
    const app::PixelPoint p = app::CanvasView(setup_.width, setup_.height).toWindow(canvas);
    const int x = std::clamp(static_cast<int>(p.x), 0, setup_.width - 1);
    const int y = std::clamp(static_cast<int>(p.y), 0, setup_.height - 1);
    const Uint32 pixel = static_cast<const Uint32*>(surface_->pixels)[y * surface_->pitch / 4 + x];
    Uint8 r, g, b;
    SDL_GetRGB(pixel, surface_->format, &r, &g, &b);
    return {r, g, b};
  }

  // Every pixel, row by row.
  std::vector<std::uint32_t> pixels() const {
    std::vector<std::uint32_t> all;
    for (int y = 0; y < setup_.height; ++y) {
      const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch);
      all.insert(all.end(), row, row + setup_.width);
    }
    return all;
  }
  // Every pixel's colour as 0xRRGGBB, whatever the surface keeps beside it.
  std::vector<std::uint32_t> colours() const {
    std::vector<std::uint32_t> all = pixels();
    for (std::uint32_t& pixel : all) pixel &= 0xFFFFFF;
    return all;
  }

  SDL_Renderer* renderer() { return renderer_; }
  app::PictureCache& pictures() { return *pictures_; }
  app::TreeRenderer& tree() { return *tree_; }

 private:
  engine::Device& device_;
  Setup setup_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<app::PictureCache> pictures_;
  std::unique_ptr<app::TextCache> texts_;
  std::unique_ptr<app::TreeRenderer> tree_;
};

}  // namespace app_tests
