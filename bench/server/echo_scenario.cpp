/*
 * Measures the relay's ceiling with pairs of players who echo events without pause. The pairs are
 * seated in two batches, with the memory baseline taken between them, and all of them start
 * together. One window is then measured per payload size on the same connections, and each becomes
 * a point of the run record. A failed sign-in or entry ends the run early with a record that names
 * the stage.
 */
#include <boost/json/array.hpp>
#include <thread>

#include "bench/server/connection_memory.h"
#include "bench/server/echo_room.h"
#include "bench/server/measurement.h"
#include "bench/server/scenarios.h"

namespace bench {
namespace json = boost::json;

namespace {

constexpr std::size_t kPairs = 250;
constexpr std::size_t kPayloads[] = {64, 512};
constexpr auto kSetUpDeadline = std::chrono::seconds(60);

}  // namespace

json::object runEchoCeiling(const DriverOptions& o, const Target& target,
                            const Fleet::Options& fleetOptions) {
  const auto warmUp = o.quick ? std::chrono::milliseconds(500) : std::chrono::milliseconds(1000);
  const auto window = o.quick ? std::chrono::milliseconds(1000) : std::chrono::milliseconds(3000);
  const auto settle = o.quick ? std::chrono::milliseconds(500) : std::chrono::milliseconds(1000);
  json::object record = runRecord(o, fleetOptions.threads);
  const ServerProbe probe(o.serverPid);
  const CoreProbe core = CoreProbe::core(o.serverCore);
  Fleet fleet(target, fleetOptions);
  const RoomMaker make = [&](BenchRoom::Context c, std::size_t index, std::uint64_t firstUser) {
    return std::make_unique<EchoRoom>(c, "echo-" + std::to_string(index), o.userPrefix, firstUser);
  };
  const Clock::time_point setUp = Clock::now();
  ConnectionMemory memory;
  // With 250 pairs this is 25, so the baseline covers 50 clients and the growth is divided by the
  // 450 seated afterwards.
  const std::size_t warmUpPairs = ConnectionMemory::warmUpRooms(kPairs);
  if (!fleet.prepare(warmUpPairs, make, kSetUpDeadline)) return failedAt(record, "sign-in");
  if (!fleet.enter(kSetUpDeadline)) return failedAt(record, "entering rooms");
  std::this_thread::sleep_for(settle);
  memory.takeBaseline(probe, fleet.clientCount());
  if (!fleet.prepare(kPairs - warmUpPairs, make, kSetUpDeadline)) return failedAt(record, "sign-in");
  if (!fleet.enter(kSetUpDeadline)) return failedAt(record, "entering rooms");
  record["setup_s"] = std::chrono::duration<double>(Clock::now() - setUp).count();
  std::this_thread::sleep_for(settle);
  // Taken before start, so that the buffers traffic fills do not count as the cost of a
  // connection.
  const json::value perConnection = memory.perConnection(probe, fleet.clientCount());
  fleet.start(Clock::now(), Clock::duration(0), o.seed);

  json::array points;
  for (const std::size_t payload : kPayloads) {
    // The cast holds because make builds nothing but EchoRoom. Events already in flight keep their
    // old size, and the warm-up that follows gives them time to drain before the window opens.
    fleet.forEachRoom([payload](BenchRoom& room) { static_cast<EchoRoom&>(room).setPayload(payload); });
    std::this_thread::sleep_for(warmUp);
    WindowResult result = measureWindow(fleet, probe, core, window, std::chrono::milliseconds(200));
    json::object point = pointJson(result, perConnection, fleet.clientCount(), fleetOptions.threads);
    point["label"] = std::to_string(payload) + "B";
    point["payload_bytes"] = payload;
    points.push_back(std::move(point));
  }
  record["points"] = std::move(points);
  finishRun(fleet, record, std::chrono::seconds(1));
  return record;
}

}  // namespace bench
