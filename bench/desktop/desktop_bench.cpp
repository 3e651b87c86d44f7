// CPU time of one drawn frame of the match scene on the full 1080 x 1920
// canvas, with SDL's software renderer into a surface: every pixel is the
// processor's work, no display or graphics card involved. Pictures and
// labels are cached after the first frame, as in the window.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <filesystem>

#include "app/desktop/canvas_view.h"
#include "app/desktop/picture_cache.h"
#include "app/desktop/text_cache.h"
#include "app/desktop/tree_renderer.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "shell/scene_catalog.h"

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

engine::Device::Options benchOptions() {
  engine::Device::Options options;
  options.name = "desktop-bench";
  options.dataDir = std::filesystem::temp_directory_path() / "ludo-desktop-bench";
  options.seed = 7;
  return options;
}

class MatchFrame {
 public:
  MatchFrame() : device_(benchOptions()), scope_(device_) {
    TTF_Init();
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    pictures_ = std::make_unique<app::PictureCache>(
        renderer_, std::filesystem::path(LUDO_SOURCE_DIR) / "assets/pictures", device_.log());
    texts_ = std::make_unique<app::TextCache>(renderer_, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                              device_.log());
    tree_ = std::make_unique<app::TreeRenderer>(renderer_, *pictures_, *texts_);
    shell::registerScenes(device_);
    device_.scenes().loadScene("GameScene");
    for (int i = 0; i < 3; ++i) device_.runFrame(device_.options().frameSeconds);
  }
  ~MatchFrame() {
    tree_.reset();
    texts_.reset();
    pictures_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }

  void draw() { tree_->draw(device_, app::CanvasView(kWidth, kHeight)); }
  const app::TreeRenderer& tree() const { return *tree_; }
  bool ready() const { return renderer_ != nullptr; }

 private:
  engine::Device device_;
  engine::DeviceScope scope_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<app::PictureCache> pictures_;
  std::unique_ptr<app::TextCache> texts_;
  std::unique_ptr<app::TreeRenderer> tree_;
};

void BM_MatchSceneFrame(benchmark::State& state) {
  MatchFrame frame;
  if (!frame.ready()) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  // The first frames rasterise and cache every picture at its size.
  frame.draw();
  frame.draw();
  for (auto _ : state) frame.draw();
  state.counters["images"] = frame.tree().imagesDrawn();
  state.counters["labels"] = frame.tree().labelsDrawn();
}
BENCHMARK(BM_MatchSceneFrame)->Unit(benchmark::kMillisecond);

// The floor under every frame: the canvas filled, nothing on it.
void BM_EmptyCanvas(benchmark::State& state) {
  engine::Device device(benchOptions());
  engine::DeviceScope scope(device);
  TTF_Init();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  {
    app::PictureCache pictures(renderer, std::filesystem::path(LUDO_SOURCE_DIR) / "assets/pictures", device.log());
    app::TextCache texts(renderer, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", device.log());
    app::TreeRenderer tree(renderer, pictures, texts);
    for (auto _ : state) tree.draw(device, app::CanvasView(kWidth, kHeight));
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_EmptyCanvas)->Unit(benchmark::kMillisecond);


}  // namespace
