#include <boost/json/array.hpp>
#include <thread>

#include "bench/server/idle_room.h"
#include "bench/server/measurement.h"
#include "bench/server/scenarios.h"

namespace bench {
namespace json = boost::json;

namespace {
constexpr auto kSetUpDeadline = std::chrono::seconds(120);
}

// Memory is read once the clients are in and the server has settled; the idle window shows what
// idle connections cost in CPU (keep-alive pings, timers), the sweep that they are all still served.
json::object runIdleClients(const DriverOptions& o, const Target& target, const Fleet::Options& fleetOptions) {
  const std::size_t wanted = o.quick ? 2000 : 10000;
  const std::size_t clients = std::min(wanted, o.maxClients) / 4 * 4;
  const auto settle = o.quick ? std::chrono::seconds(1) : std::chrono::seconds(2);
  const auto idle = o.quick ? std::chrono::seconds(1) : std::chrono::seconds(3);
  json::object record = runRecord(o, fleetOptions.threads);
  const ServerProbe probe(o.serverPid);
  Fleet fleet(target, fleetOptions);
  const RoomMaker make = [&](BenchRoom::Context c, std::size_t index, std::uint64_t firstUser) {
    return std::make_unique<IdleRoom>(c, "idle-" + std::to_string(index), o.userPrefix, firstUser);
  };
  if (!fleet.prepare(clients / 4, make, kSetUpDeadline)) return failedAt(record, "sign-in");
  const std::int64_t before = probe.residentBytes();
  if (!fleet.enter(kSetUpDeadline)) return failedAt(record, "entering rooms");
  std::this_thread::sleep_for(settle);
  const std::int64_t growth = probe.residentBytes() - before;

  WindowResult quiet = measureWindow(fleet, probe, idle, std::chrono::milliseconds(0));
  WindowResult sweep = measureWindow(fleet, probe, std::chrono::milliseconds(500), std::chrono::milliseconds(500), [&] {
    fleet.forEachRoom([](BenchRoom& room) { static_cast<IdleRoom&>(room).sweep(); });
  });

  json::object point = pointJson(sweep, growth, fleet.clientCount());
  point["label"] = "idle";
  point["rooms"] = fleet.roomCount();
  point["idle_server_cpu_share"] = quiet.cpuSeconds / quiet.wallSeconds;
  point["rss_growth_bytes"] = growth;
  record["points"] = json::array{std::move(point)};
  finishRun(fleet, record, std::chrono::milliseconds(500));
  return record;
}

}  // namespace bench
