#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/server/bench_room.h"
#include "bench/server/token_cache.h"
#include "bench/server/window_metrics.h"

namespace bench {

// Builds a room: its context, its index among all rooms and the user number of its seat 0.
using RoomMaker =
    std::function<std::unique_ptr<BenchRoom>(BenchRoom::Context, std::size_t index, std::uint64_t firstUser)>;

// All simulated rooms of a run, spread over the worker threads (a room and its players live on one
// thread, so a room needs no locks). Rooms are added in batches: prepared (built and signed in),
// entered (connected and seated), then started.
class Fleet {
 public:
  struct Options {
    int threads = 2;
    int signInLanes = 4;      // HTTP connections per thread
    int entersInFlight = 32;  // rooms connecting at once per thread
    std::string userPrefix = "bench-";
    TokenCache* tokens = nullptr;  // tokens to reuse, and to keep those of new sign-ins
    std::optional<Target> joinTarget;  // where the players who join a room connect, when not to target
  };

  Fleet(Target target, Options options);
  ~Fleet();
  Fleet(const Fleet&) = delete;
  Fleet& operator=(const Fleet&) = delete;

  // Batches: each step false when something failed or the deadline passed.
  bool prepare(std::size_t count, const RoomMaker& make, Clock::duration deadline);
  bool enter(Clock::duration deadline);
  // Starts the traffic of every room not started yet, each at base plus its own offset within spread.
  void start(Clock::time_point base, Clock::duration spread, std::uint64_t seed);

  // Runs fn(room) for every room, on its thread.
  void forEachRoom(const std::function<void(BenchRoom&)>& fn);
  void stop();
  // Closes every connection and drops the rooms.
  void close();

  // Measuring
  void openWindow(Clock::time_point start, Clock::time_point end);
  WindowSnapshot collect();
  RunCounts counts();
  std::uint64_t undelivered();

  std::size_t roomCount() const { return rooms_; }
  std::size_t clientCount() const { return clients_; }

 private:
  struct Shard;
  void enterNext(Shard& shard);
  void keepTokens(const std::vector<BenchClient*>& clients);
  bool waitFor(const std::function<bool(Shard&)>& done, Clock::duration deadline);

  Target target_;
  Options options_;
  std::vector<std::unique_ptr<Shard>> shards_;
  std::size_t rooms_ = 0;
  std::size_t clients_ = 0;
};

}  // namespace bench
