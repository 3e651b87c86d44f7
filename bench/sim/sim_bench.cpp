// What a simulated match costs: CPU per four-seat match (two phones, two
// bots, latencies up to 0.3 s, boards compared after every move), and the
// memory of one phone with its match scene when a thousand live in one
// process.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/ludo_sim_match.h"
#include "engine/device.h"
#include "game/game_scene_content.h"
#include "sim/allocator_settings.h"
#include "sim/sim_world.h"

extern "C" {
// When jemalloc is the linked allocator, it reads its options from a global of this name, so the
// settings apply to both benchmarks.
const char* malloc_conf = sim::kAllocatorSettings;
}

namespace {

// Each configuration starts again at seed 1, and with the iteration count fixed at 20 they all
// play seeds 1 to 20, which keeps their figures comparable.
void FourSeatMatch(benchmark::State& state) {
  std::uint64_t seed = 1;
  long moves = 0;
  double frames = 0;
  double seconds = 0;
  for (auto _ : state) {
    app::SimMatch::Options o;
    o.seed = seed++;
    o.seats = 4;
    o.humans = static_cast<int>(state.range(0));
    o.timeoutChance = 0.03;
    o.framesWhileAnimating = state.range(1) != 0;
    app::SimMatch match(o);
    const app::SimMatch::Result result = match.play();
    if (!result.divergence.empty() || !result.completed) state.SkipWithError("match diverged or did not finish");
    moves += result.movesChecked;
    seconds += match.world().now();
    // Dividing by the humans adds one average phone per match: two phones with 600 and 400 frames
    // add 500.
    for (int h = 0; h < o.humans; ++h) frames += static_cast<double>(match.device(h).frameCount()) / o.humans;
  }
  state.counters["moves/match"] = benchmark::Counter(static_cast<double>(moves) / state.iterations());
  state.counters["frames/phone"] = benchmark::Counter(frames / state.iterations());
  state.counters["seconds/match"] = benchmark::Counter(seconds / state.iterations());
}
// CPU time is taken for the whole process, so work on other threads would count too.
BENCHMARK(FourSeatMatch)->ArgsProduct({{1, 2, 4}, {1, 0}})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(20);

// The second field of statm is the resident set in pages, hence the page size; an unreadable file
// gives 0.
long residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

void MemoryPerPhone(benchmark::State& state) {
  const int phones = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const long before = residentBytes();
    sim::SimWorld world;
    for (int i = 0; i < phones; ++i) {
      sim::Phone& phone = world.addPhone("phone" + std::to_string(i));
      engine::DeviceScope scope(*phone.device);
      phone.device->scenes().registerScene("GameScene", game::buildGameScene);
      phone.device->scenes().loadScene("GameScene");
      phone.device->runFrame(1.0 / 60);
    }
    world.run(1.0);
    // Read while the world is still alive, so its phones still count; what the world itself holds
    // is spread over them.
    state.counters["bytes/phone"] = static_cast<double>(residentBytes() - before) / phones;
  }
}
// One iteration, because pages kept from a destroyed world could already be in the next baseline
// and shrink the difference.
BENCHMARK(MemoryPerPhone)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
