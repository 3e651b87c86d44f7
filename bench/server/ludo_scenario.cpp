/*
 * Drives the Ludo room ramp against one server and returns the run as a JSON record. A few warm-up
 * rooms give the memory baseline; then each step adds rooms to the same fleet, restarts the
 * traffic, lets it settle and measures a window. The ramp ends at the last step, when the time
 * budget is spent, when a step cannot be set up or when p99 passes the limit. Room counts only
 * grow, so the steps must be in ascending order.
 */
#include <boost/json/array.hpp>
#include <thread>
#include <vector>

#include "bench/server/connection_memory.h"
#include "bench/server/ludo_room.h"
#include "bench/server/ludo_tables.h"
#include "bench/server/measurement.h"
#include "bench/server/scenarios.h"

namespace bench {
namespace json = boost::json;

namespace {

constexpr double kP99LimitMs = 50.0;
// Each prepare and each enter gets this long for itself, not the two together.
constexpr auto kSetUpDeadline = std::chrono::seconds(120);
// Up to four windows per step: the first and three repeats.
constexpr int kMaxRemeasures = 3;
constexpr double kSharedCoreMargin = 0.1;  // core busy share above the server's own share

// Other processes kept the server's core busy during the window.
bool sharedCore(const json::object& point) {
  // The busy share is absent when the core was not watched, and the point then counts as not
  // shared. A busy share of 0.95 against a server share of 0.80 leaves 0.15 for others, which is
  // over the margin.
  const json::value* busy = point.if_contains("server_core_busy_share");
  return busy != nullptr && busy->as_double() - point.at("server_cpu_share").as_double() > kSharedCoreMargin;
}

// The ramp: room counts up to the client cap, which is the last step when it cuts the ramp short.
std::vector<std::size_t> rampSteps(bool quick, std::size_t maxClients) {
  const std::vector<std::size_t> planned =
      quick ? std::vector<std::size_t>{100, 400}
            : std::vector<std::size_t>{250, 500, 1000, 2000, 3000, 4000, 5000, 6000, 8000};
  // With 2000 clients the cap is 571 rooms, since every fourth table seats two, so the full ramp
  // becomes 250, 500, 571.
  const std::size_t cap = roomsWithin(maxClients);
  std::vector<std::size_t> steps;
  for (const std::size_t rooms : planned) {
    steps.push_back(std::min(rooms, cap));
    if (rooms >= cap) break;
  }
  return steps;
}

}  // namespace

json::object runLudoRooms(const DriverOptions& o, const Target& target, const Fleet::Options& fleetOptions) {
  const auto settle = o.quick ? std::chrono::milliseconds(500) : std::chrono::milliseconds(1000);
  const auto window = o.quick ? std::chrono::milliseconds(1500) : std::chrono::milliseconds(4000);
  const auto budget = o.quick ? std::chrono::seconds(25) : std::chrono::seconds(150);
  json::object record = runRecord(o, fleetOptions.threads);
  const ServerProbe probe(o.serverPid);
  const CoreProbe core = CoreProbe::core(o.serverCore);
  Fleet fleet(target, fleetOptions);
  // No slowPhase is given, so presence and chat keep the same place in the turn cycle in every
  // room.
  const RoomMaker make = [&](BenchRoom::Context c, std::size_t index, std::uint64_t firstUser) {
    return std::make_unique<LudoRoom>(c, "table-" + std::to_string(index), seatsOf(index), o.userPrefix,
                                      firstUser);
  };

  json::array points;
  const std::vector<std::size_t> steps = rampSteps(o.quick, o.maxClients);
  ConnectionMemory memory;
  if (!fleet.prepare(ConnectionMemory::warmUpRooms(steps.front()), make, kSetUpDeadline) ||
      !fleet.enter(kSetUpDeadline)) {
    return failedAt(record, "the warm-up rooms");
  }
  fleet.start(Clock::now() + std::chrono::milliseconds(100), LudoRoom::kTurnInterval, o.seed);
  std::this_thread::sleep_for(settle);
  memory.takeBaseline(probe, fleet.clientCount());
  std::size_t sustainedRooms = 0;
  std::size_t sustainedClients = 0;
  std::string stoppedBy = "last step";
  const Clock::time_point began = Clock::now();
  for (const std::size_t rooms : steps) {
    // Checked only between steps: a step that has begun runs to its end, even past the budget.
    if (Clock::now() - began > budget) {
      stoppedBy = "time budget";
      break;
    }
    const Clock::time_point setUp = Clock::now();
    // prepare is given the rooms to add, not the total: 250 more when the 500 step follows the 250
    // step. The subtraction is unsigned, so the fleet must not already hold more than `rooms`.
    if (!fleet.prepare(rooms - fleet.roomCount(), make, kSetUpDeadline)) {
      // Unlike a failed warm-up, a failure here only leaves the loop, so the points measured so
      // far still reach the record.
      failedAt(record, "sign-in at " + std::to_string(rooms) + " rooms");
      break;
    }
    if (!fleet.enter(kSetUpDeadline)) {
      failedAt(record, "entering rooms at " + std::to_string(rooms) + " rooms");
      break;
    }
    const Clock::duration setUpTime = Clock::now() - setUp;
    fleet.start(Clock::now() + std::chrono::milliseconds(100), LudoRoom::kTurnInterval, o.seed + rooms);
    std::this_thread::sleep_for(settle);
    const json::value perConnection = memory.perConnection(probe, fleet.clientCount());
    // A window over the limit while other processes took the server's core says little about the
    // server: it is measured again, and the point says how often.
    json::object point;
    int remeasured = 0;
    while (true) {
      WindowResult result = measureWindow(fleet, probe, core, window, std::chrono::milliseconds(300));
      point = pointJson(result, perConnection, fleet.clientCount(), fleetOptions.threads);
      // The repeat is for a slow window on a shared core only. Whatever the outcome, the last
      // window's point is the one kept.
      if (point["p99_ms"].as_double() <= kP99LimitMs || !sharedCore(point) || remeasured == kMaxRemeasures)
        break;
      ++remeasured;
    }
    if (remeasured > 0) point["remeasured"] = remeasured;
    point["label"] = "rooms=" + std::to_string(rooms);
    point["rooms"] = rooms;
    point["setup_s"] = std::chrono::duration<double>(setUpTime).count();
    const double p99 = point["p99_ms"].as_double();
    // Stored before the limit is tested, so the step that breaks the limit is in the points but
    // not in the sustained figures.
    points.push_back(std::move(point));
    if (p99 > kP99LimitMs) {
      stoppedBy =
          sharedCore(points.back().as_object()) ? "p99 over 50 ms on a shared core" : "p99 over 50 ms";
      break;
    }
    sustainedRooms = rooms;
    sustainedClients = fleet.clientCount();
  }
  record["points"] = std::move(points);
  record["max_rooms_p99_under_50ms"] = sustainedRooms;
  record["max_clients_p99_under_50ms"] = sustainedClients;
  record["client_cap"] = o.maxClients;
  record["ramp_stopped_by"] = stoppedBy;
  finishRun(fleet, record, std::chrono::seconds(1));
  return record;
}

}  // namespace bench
