/*
 * Measures what one flooding player costs the other tables on the same server. Quiet tables are
 * seated in two batches with the memory baseline read between them, a silent flood room joins
 * last, and two windows are then measured over the same fleet, the second with the flood started.
 * The record gets both windows, their p99 difference and the flood's tally. A set-up step that
 * fails ends the run early and names its stage.
 */
#include <algorithm>
#include <boost/json/array.hpp>
#include <cmath>
#include <thread>

#include "bench/server/connection_memory.h"
#include "bench/server/flood_room.h"
#include "bench/server/ludo_room.h"
#include "bench/server/measurement.h"
#include "bench/server/scenarios.h"

namespace bench {
namespace json = boost::json;

namespace {

constexpr auto kSetUpDeadline = std::chrono::seconds(120);

// Takes a copy, so sorting leaves the caller's samples in order. An even count gives the upper of
// the two middle values: 1, 2, 3, 4 gives 3.
double medianOf(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

// The quiet tables play as in S2 (four seats, every fourth of two). One window without the flooder,
// then one with it: the quiet tables' latency in both, and what became of the flood.
json::object runFlooder(const DriverOptions& o, const Target& target, const Fleet::Options& fleetOptions) {
  const std::size_t quietRooms = o.quick ? 200 : 1000;
  const auto settle = o.quick ? std::chrono::milliseconds(500) : std::chrono::milliseconds(1000);
  const auto window = o.quick ? std::chrono::milliseconds(1500) : std::chrono::milliseconds(4000);
  json::object record = runRecord(o, fleetOptions.threads);
  const ServerProbe probe(o.serverPid);
  const CoreProbe core = CoreProbe::core(o.serverCore);
  Fleet fleet(target, fleetOptions);
  const RoomMaker quiet = [&](BenchRoom::Context c, std::size_t index, std::uint64_t firstUser) {
    // index runs on across batches, so the pattern continues after the warm-up: 1000 tables are
    // 750 of four and 250 of two, 3500 players.
    const int seats = index % 4 == 3 ? 2 : 4;
    return std::make_unique<LudoRoom>(c, "table-" + std::to_string(index), seats, o.userPrefix, firstUser);
  };
  const RoomMaker flood = [&](BenchRoom::Context c, std::size_t index, std::uint64_t firstUser) {
    return std::make_unique<FloodRoom>(c, "flood-" + std::to_string(index), o.userPrefix, firstUser);
  };
  ConnectionMemory memory;
  const std::size_t warmUp = ConnectionMemory::warmUpRooms(quietRooms);
  if (!fleet.prepare(warmUp, quiet, kSetUpDeadline)) return failedAt(record, "sign-in");
  if (!fleet.enter(kSetUpDeadline)) return failedAt(record, "entering the quiet rooms");
  fleet.start(Clock::now() + std::chrono::milliseconds(100), LudoRoom::kTurnInterval, o.seed);
  std::this_thread::sleep_for(settle);
  memory.takeBaseline(probe, fleet.clientCount());
  if (!fleet.prepare(quietRooms - warmUp, quiet, kSetUpDeadline)) return failedAt(record, "sign-in");
  if (!fleet.enter(kSetUpDeadline)) return failedAt(record, "entering the quiet rooms");
  fleet.start(Clock::now() + std::chrono::milliseconds(100), LudoRoom::kTurnInterval, o.seed + 1);
  // Seated before the first window but left unstarted, so that both windows begin with the same
  // rooms in place.
  if (!fleet.prepare(1, flood, kSetUpDeadline)) return failedAt(record, "the flooder's sign-in");
  if (!fleet.enter(kSetUpDeadline)) return failedAt(record, "entering the flooder's room");
  std::this_thread::sleep_for(settle);
  const json::value perConnection = memory.perConnection(probe, fleet.clientCount());

  json::array points;
  for (const bool flooding : {false, true}) {
    // The flood room is the fleet's latest batch, so this starts it alone.
    WindowResult result = measureWindow(fleet, probe, core, window, std::chrono::milliseconds(300), [&] {
      if (flooding) fleet.start(Clock::now(), Clock::duration(0), o.seed);
    });
    json::object point = pointJson(result, perConnection, fleet.clientCount(), fleetOptions.threads);
    point["label"] = flooding ? "with flooder" : "without flooder";
    point["rooms"] = quietRooms;
    points.push_back(std::move(point));
  }
  // Index 0 is the window without the flood and 1 the one with it, by the order of the loop above.
  // Both are read before points is moved away.
  const double without = points[0].as_object().at("p99_ms").as_double();
  const double with = points[1].as_object().at("p99_ms").as_double();
  record["p99_with_minus_without_ms"] = std::round((with - without) * 1000.0) / 1000.0;
  record["points"] = std::move(points);

  FloodRoom::Tally tally;
  // There is one flood room, so a single thread writes tally. stop() comes first, to end the
  // counting of sends and drops before the copy.
  fleet.forEachRoom([&tally](BenchRoom& room) {
    if (auto* f = dynamic_cast<FloodRoom*>(&room)) {
      f->stop();
      tally = f->tally();
    }
  });
  // A median of 0 goes with zero drops, as each drop adds one time.
  record["flood"] =
      json::object{{"entries", tally.entries}, {"sent", tally.sent},
                   {"refused", tally.refused}, {"drops", tally.drops},
                   {"relayed", tally.relayed}, {"drop_after_ms_median", medianOf(tally.dropAfterMs)}};
  finishRun(fleet, record, std::chrono::seconds(1));
  return record;
}

}  // namespace bench
