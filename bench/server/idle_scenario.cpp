#include <boost/json/array.hpp>
#include <thread>

#include "bench/server/connection_memory.h"
#include "bench/server/idle_room.h"
#include "bench/server/measurement.h"
#include "bench/server/scenarios.h"

namespace bench {
namespace json = boost::json;

namespace {

constexpr auto kSetUpDeadline = std::chrono::seconds(120);
// Five sweeps 200 ms apart inside a window of 1.2 s: enough deliveries to time the server's CPU by.
constexpr int kSweeps = 5;
constexpr auto kSweepInterval = std::chrono::milliseconds(200);
constexpr auto kSweepWindow = std::chrono::milliseconds(1200);

}  // namespace

// Memory is read once the clients are in and the server has settled; the idle window shows what
// idle connections cost in CPU (keep-alive pings, timers), the sweep that they are all still served.
json::object runIdleClients(const DriverOptions& o, const Target& target,
                            const Fleet::Options& fleetOptions) {
  const std::size_t wanted = o.quick ? 2000 : 10000;
  const std::size_t clients = std::min(wanted, o.maxClients) / 4 * 4;
  const auto settle = o.quick ? std::chrono::seconds(1) : std::chrono::seconds(2);
  const auto idle = o.quick ? std::chrono::seconds(1) : std::chrono::seconds(3);
  json::object record = runRecord(o, fleetOptions.threads);
  const ServerProbe probe(o.serverPid);
  const CoreProbe core = CoreProbe::core(o.serverCore);
  Fleet fleet(target, fleetOptions);
  const RoomMaker make = [&](BenchRoom::Context c, std::size_t index, std::uint64_t firstUser) {
    return std::make_unique<IdleRoom>(c, "idle-" + std::to_string(index), o.userPrefix, firstUser);
  };
  const Clock::time_point setUp = Clock::now();
  ConnectionMemory memory;
  const std::size_t rooms = clients / 4;
  const std::size_t warmUp = ConnectionMemory::warmUpRooms(rooms);
  if (!fleet.prepare(warmUp, make, kSetUpDeadline)) return failedAt(record, "sign-in");
  if (!fleet.enter(kSetUpDeadline)) return failedAt(record, "entering rooms");
  std::this_thread::sleep_for(settle);
  memory.takeBaseline(probe, fleet.clientCount());
  if (!fleet.prepare(rooms - warmUp, make, kSetUpDeadline)) return failedAt(record, "sign-in");
  if (!fleet.enter(kSetUpDeadline)) return failedAt(record, "entering rooms");
  record["setup_s"] = std::chrono::duration<double>(Clock::now() - setUp).count();
  std::this_thread::sleep_for(settle);
  const json::value perConnection = memory.perConnection(probe, fleet.clientCount());
  const std::int64_t growth = memory.growth(probe);

  WindowResult quiet = measureWindow(fleet, probe, core, idle, std::chrono::milliseconds(0));
  WindowResult sweep = measureWindow(fleet, probe, core, kSweepWindow, std::chrono::milliseconds(500), [&] {
    for (int i = 0; i < kSweeps; ++i) {
      if (i > 0) std::this_thread::sleep_for(kSweepInterval);
      fleet.forEachRoom([](BenchRoom& room) { static_cast<IdleRoom&>(room).sweep(); });
    }
  });

  json::object point = pointJson(sweep, perConnection, fleet.clientCount(), fleetOptions.threads);
  point["label"] = "idle";
  point["rooms"] = fleet.roomCount();
  point["idle_server_cpu_share"] = quiet.cpuSeconds / quiet.wallSeconds;
  point["rss_growth_bytes"] = growth;
  record["points"] = json::array{std::move(point)};
  finishRun(fleet, record, std::chrono::milliseconds(500));
  return record;
}

// Scenarios number their clients from 0 whatever the size of their rooms, so idle rooms of four
// cover the accounts of any of them.
json::object signInAccounts(const DriverOptions& o, const Target& target, const Fleet::Options& fleetOptions,
                            std::size_t clients) {
  const auto deadline = std::chrono::seconds(600);
  Fleet fleet(target, fleetOptions);
  const RoomMaker make = [&](BenchRoom::Context c, std::size_t index, std::uint64_t firstUser) {
    return std::make_unique<IdleRoom>(c, "idle-" + std::to_string(index), o.userPrefix, firstUser);
  };
  const Clock::time_point began = Clock::now();
  json::object record{{"sign_in", clients}};
  if (!fleet.prepare((clients + 3) / 4, make, deadline)) return failedAt(record, "sign-in");
  record["seconds"] = std::chrono::duration<double>(Clock::now() - began).count();
  return record;
}

}  // namespace bench
