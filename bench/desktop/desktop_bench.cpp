// CPU time of one drawn frame of the match scene on the full 1080 x 1920
// canvas, with SDL's software renderer into a surface: every pixel is the
// processor's work, no display or graphics card involved. Pictures and
// labels are cached after the first frames, as in the window.
//
// The software renderer keeps its pixels between frames and redraws only
// what changed, so three figures matter: a match being played (clocks
// running down, dice rolling, pawns walking), a frame drawn whole (the first
// one, or after the window changed), and an idle frame. The frame writes
// the surface itself where it can, as in a window; "ThroughSdl" leaves every
// pixel to SDL's renderer, as other renderers draw.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <filesystem>
#include <functional>

#include "app/desktop/canvas_view.h"
#include "app/desktop/picture_cache.h"
#include "app/desktop/text_cache.h"
#include "app/desktop/tree_renderer.h"
#include "app/ludo_sim_match.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "shell/scene_catalog.h"

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr double kFrameSeconds = 1.0 / 60;

engine::Device::Options benchOptions() {
  engine::Device::Options options;
  options.name = "desktop-bench";
  options.dataDir = std::filesystem::temp_directory_path() / "ludo-desktop-bench";
  options.seed = 7;
  return options;
}

// The renderer of one device into a surface of the canvas's size.
class Canvas {
 public:
  Canvas(engine::Device& device, bool direct) : device_(device), direct_(direct) {
    TTF_Init();
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    pictures_ = std::make_unique<app::PictureCache>(
        renderer_, std::filesystem::path(LUDO_SOURCE_DIR) / "assets/pictures", device.log());
    texts_ = std::make_unique<app::TextCache>(renderer_, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                              device.log());
    tree_ = std::make_unique<app::TreeRenderer>(renderer_, *pictures_, *texts_);
  }
  ~Canvas() {
    tree_.reset();
    texts_.reset();
    pictures_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }

  void draw() {
    engine::DeviceScope scope(device_);
    tree_->draw(device_, app::CanvasView(kWidth, kHeight), direct_ ? surface_ : nullptr);
  }
  app::TreeRenderer& tree() { return *tree_; }
  bool ready() const { return renderer_ != nullptr; }

 private:
  engine::Device& device_;
  bool direct_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<app::PictureCache> pictures_;
  std::unique_ptr<app::TextCache> texts_;
  std::unique_ptr<app::TreeRenderer> tree_;
};

enum class Drawing { Direct, ThroughSdl };
enum class Frame { Whole, Idle };

// Times the canvas's frames; `between`, when given, runs untimed before each.
void timeFrames(benchmark::State& state, Canvas& canvas, Frame frame, const std::function<void()>& between = {}) {
  if (!canvas.ready()) return state.SkipWithError(SDL_GetError());
  double redrawn = 0;
  for (auto _ : state) {
    if (between) {
      state.PauseTiming();
      between();
      state.ResumeTiming();
    }
    if (frame == Frame::Whole) canvas.tree().invalidate();
    canvas.draw();
    redrawn += double(canvas.tree().pixelsRedrawn());
  }
  state.counters["images"] = canvas.tree().imagesDrawn();
  state.counters["labels"] = canvas.tree().labelsDrawn();
  state.counters["redrawn_share"] =
      benchmark::Counter(redrawn / (double(kWidth) * kHeight), benchmark::Counter::kAvgIterations);
}

// A match of one player and three bots on one phone, played frame by frame
// on virtual time; only the drawing of each frame is timed.
void BM_MatchInProgress(benchmark::State& state, Drawing drawing) {
  app::SimMatch::Options options;
  options.seed = 7;
  options.seats = 4;
  options.humans = 1;
  options.maxLatency = 0.05;
  app::SimMatch match(options);
  match.setUp();
  Canvas canvas(match.device(0), drawing == Drawing::Direct);
  // The first frames rasterise and cache every picture at its size.
  for (int i = 0; i < 60; ++i) {
    match.run(kFrameSeconds);
    canvas.draw();
  }
  timeFrames(state, canvas, Frame::Idle, [&] { match.run(kFrameSeconds); });
}
BENCHMARK_CAPTURE(BM_MatchInProgress, Direct, Drawing::Direct)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MatchInProgress, ThroughSdl, Drawing::ThroughSdl)->Unit(benchmark::kMillisecond);

// The match scene as loaded, nothing moving: every pixel drawn again, as
// for the first frame or after a resize, or an idle frame where the tree is
// walked and compared and no pixel drawn.
void BM_MatchScene(benchmark::State& state, Frame frame, Drawing drawing) {
  engine::Device device(benchOptions());
  {
    engine::DeviceScope scope(device);
    shell::registerScenes(device);
    device.scenes().loadScene("GameScene");
    for (int i = 0; i < 3; ++i) device.runFrame(kFrameSeconds);
  }
  Canvas canvas(device, drawing == Drawing::Direct);
  canvas.draw();
  canvas.draw();
  timeFrames(state, canvas, frame);
}
BENCHMARK_CAPTURE(BM_MatchScene, WholeFrame, Frame::Whole, Drawing::Direct)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MatchScene, WholeFrameThroughSdl, Frame::Whole, Drawing::ThroughSdl)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MatchScene, IdleFrame, Frame::Idle, Drawing::Direct)->Unit(benchmark::kMillisecond);

// The floor under a whole frame: the canvas filled, nothing on it.
void BM_EmptyCanvas(benchmark::State& state, Drawing drawing) {
  engine::Device device(benchOptions());
  Canvas canvas(device, drawing == Drawing::Direct);
  timeFrames(state, canvas, Frame::Whole);
}
BENCHMARK_CAPTURE(BM_EmptyCanvas, WholeFrame, Drawing::Direct)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EmptyCanvas, WholeFrameThroughSdl, Drawing::ThroughSdl)->Unit(benchmark::kMillisecond);

}  // namespace
