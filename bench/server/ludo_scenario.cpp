#include <boost/json/array.hpp>
#include <thread>
#include <vector>

#include "bench/server/ludo_room.h"
#include "bench/server/measurement.h"
#include "bench/server/scenarios.h"

namespace bench {
namespace json = boost::json;

namespace {

constexpr double kP99LimitMs = 50.0;
constexpr auto kSetUpDeadline = std::chrono::seconds(120);

// Every fourth table is one of two players.
int seatsOf(std::size_t index) { return index % 4 == 3 ? 2 : 4; }
std::size_t clientsOf(std::size_t rooms) { return 4 * rooms - 2 * (rooms / 4); }

std::size_t roomsWithin(std::size_t maxClients) {
  std::size_t rooms = maxClients / 4;
  while (clientsOf(rooms + 1) <= maxClients) ++rooms;
  return rooms;
}

// The ramp: room counts up to the client cap, which is the last step when it cuts the ramp short.
std::vector<std::size_t> rampSteps(bool quick, std::size_t maxClients) {
  const std::vector<std::size_t> planned =
      quick ? std::vector<std::size_t>{100, 400}
            : std::vector<std::size_t>{250, 500, 1000, 2000, 3000, 4000, 5000, 6000, 8000};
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
  const RoomMaker make = [&](BenchRoom::Context c, std::size_t index, std::uint64_t firstUser) {
    return std::make_unique<LudoRoom>(c, "table-" + std::to_string(index), seatsOf(index), o.userPrefix,
                                      firstUser);
  };

  json::array points;
  std::int64_t before = -1;
  std::size_t sustainedRooms = 0;
  std::size_t sustainedClients = 0;
  std::string stoppedBy = "last step";
  const Clock::time_point began = Clock::now();
  for (const std::size_t rooms : rampSteps(o.quick, o.maxClients)) {
    if (Clock::now() - began > budget) {
      stoppedBy = "time budget";
      break;
    }
    const Clock::time_point setUp = Clock::now();
    if (!fleet.prepare(rooms - fleet.roomCount(), make, kSetUpDeadline)) {
      failedAt(record, "sign-in at " + std::to_string(rooms) + " rooms");
      break;
    }
    if (before < 0) before = probe.residentBytes();
    if (!fleet.enter(kSetUpDeadline)) {
      failedAt(record, "entering rooms at " + std::to_string(rooms) + " rooms");
      break;
    }
    const Clock::duration setUpTime = Clock::now() - setUp;
    fleet.start(Clock::now() + std::chrono::milliseconds(100), LudoRoom::kTurnInterval, o.seed + rooms);
    std::this_thread::sleep_for(settle);
    WindowResult result = measureWindow(fleet, probe, core, window, std::chrono::milliseconds(300));
    json::object point =
        pointJson(result, probe.residentBytes() - before, fleet.clientCount(), fleetOptions.threads);
    point["label"] = "rooms=" + std::to_string(rooms);
    point["rooms"] = rooms;
    point["setup_s"] = std::chrono::duration<double>(setUpTime).count();
    const double p99 = point["p99_ms"].as_double();
    points.push_back(std::move(point));
    if (p99 > kP99LimitMs) {
      stoppedBy = "p99 over 50 ms";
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
