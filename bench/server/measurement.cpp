/*
 * Measures one window of a running fleet and turns it into JSON, and writes the start and end of a
 * run's record. CPU counters are read at both ends of the window and their differences become the
 * server's, the driver's and the cores' shares. The fleet is collected only after a drain, so late
 * arrivals are counted while the CPU figures stop at the window's end.
 */
#include "bench/server/measurement.h"

#include <unistd.h>

#include <algorithm>
#include <boost/json/value.hpp>
#include <cmath>
#include <fstream>
#include <thread>

namespace bench {
namespace json = boost::json;

namespace {

constexpr auto kLead = std::chrono::milliseconds(20);  // for every worker to hear of the window first

// Rounds to a multiple of unit: 0.12345 with unit 0.001 gives 0.123, and unit 1 gives whole
// numbers.
double rounded(double v, double unit) { return std::round(v / unit) * unit; }

}  // namespace

namespace {

// Everything read at one end of a window.
struct Readings {
  double serverCpu = 0.0;
  double driverCpu = 0.0;
  CoreProbe::Times core;
  CoreProbe::Times machine;
};

Readings readNow(const ServerProbe& server, const CoreProbe& core) {
  // Both probes are made on the first call and reused, as neither the driver's process nor the
  // machine changes between windows.
  static const ServerProbe driver(getpid());
  static const CoreProbe machine = CoreProbe::machine();
  return {server.cpuSeconds(), driver.cpuSeconds(), core.enabled() ? core.read() : CoreProbe::Times{},
          machine.read()};
}

// The part of the elapsed ticks that the counter took: 200 more busy ticks out of 800 give 0.25.
// Without elapsed ticks, as with a core that is not watched, the result is -1 instead of a
// division by zero.
double share(double from, double to, double ticksFrom, double ticksTo) {
  return ticksTo > ticksFrom ? (to - from) / (ticksTo - ticksFrom) : -1.0;
}

}  // namespace

WindowResult measureWindow(Fleet& fleet, const ServerProbe& probe, const CoreProbe& core,
                           Clock::duration length, Clock::duration drain,
                           const std::function<void()>& atStart) {
  const Clock::time_point start = Clock::now() + kLead;
  const Clock::time_point end = start + length;
  fleet.openWindow(start, end);
  std::this_thread::sleep_until(start);
  // Read before atStart, so the CPU time atStart causes falls inside the window.
  const Readings first = readNow(probe, core);
  if (atStart) atStart();
  std::this_thread::sleep_until(end);
  // Read before the drain, or the CPU spent on late deliveries after the window would count as the
  // window's.
  const Readings last = readNow(probe, core);
  std::this_thread::sleep_for(drain);
  WindowResult result;
  result.snapshot = fleet.collect();
  // The planned length, not a measured one; the rates in pointJson divide by it.
  result.wallSeconds = std::chrono::duration<double>(length).count();
  result.cpuSeconds = last.serverCpu - first.serverCpu;
  result.driverCpuSeconds = last.driverCpu - first.driverCpu;
  result.coreBusy = share(first.core.busy, last.core.busy, first.core.total, last.core.total);
  result.coreSteal = share(first.core.steal, last.core.steal, first.core.total, last.core.total);
  result.machineBusy = share(first.machine.busy, last.machine.busy, first.machine.total, last.machine.total);
  return result;
}

json::object pointJson(WindowResult& r, json::value rssPerConnection, std::size_t connections,
                       int driverThreads) {
  WindowSnapshot& s = r.snapshot;
  const auto deliveries = static_cast<double>(s.deliveries);
  json::object p;
  p["connections"] = connections;
  p["deliveries"] = s.deliveries;
  p["deliveries_per_s"] = rounded(deliveries / r.wallSeconds, 1);
  p["server_cpu_s"] = rounded(r.cpuSeconds, 0.001);
  p["server_cpu_share"] = rounded(r.cpuSeconds / r.wallSeconds, 0.001);
  // Both core fields are left out when the core was not watched; readers take their absence as
  // "unknown", not as an idle core.
  if (r.coreBusy >= 0) {
    p["server_core_busy_share"] = rounded(r.coreBusy, 0.001);
    p["server_core_steal_share"] = rounded(r.coreSteal, 0.001);
  }
  // Null rather than infinity when the server's CPU counter did not move.
  p["deliveries_per_cpu_s"] =
      r.cpuSeconds > 0 ? json::value(rounded(deliveries / r.cpuSeconds, 1)) : json::value(nullptr);
  p["samples"] = s.latency.size();
  p["incomplete"] = s.incomplete;
  p["p50_ms"] = rounded(s.latency.percentileMs(0.50), 0.001);
  p["p99_ms"] = rounded(s.latency.percentileMs(0.99), 0.001);
  p["p999_ms"] = rounded(s.latency.percentileMs(0.999), 0.001);
  p["from_send_p50_ms"] = rounded(s.fromSend.percentileMs(0.50), 0.001);
  p["from_send_p99_ms"] = rounded(s.fromSend.percentileMs(0.99), 0.001);
  p["driver_lag_p50_ms"] = rounded(s.sendLag.percentileMs(0.50), 0.001);
  p["driver_lag_p99_ms"] = rounded(s.sendLag.percentileMs(0.99), 0.001);
  // Per driver thread: 2 CPU seconds in a 4 second window with 4 threads give 0.125.
  p["driver_cpu_share"] = rounded(r.driverCpuSeconds / r.wallSeconds / std::max(1, driverThreads), 0.001);
  p["machine_busy_share"] = rounded(r.machineBusy, 0.001);
  p["rss_per_conn_bytes"] = std::move(rssPerConnection);
  return p;
}

json::object runRecord(const DriverOptions& o, int threads) {
  // Stays -1 when the load file cannot be opened.
  double load = -1;
  std::ifstream("/proc/loadavg") >> load;
  return {{"scenario", o.scenario}, {"server", o.serverName},    {"round", o.round},
          {"quick", o.quick},       {"driver_threads", threads}, {"load_average_1m", load}};
}

void finishRun(Fleet& fleet, json::object& record, Clock::duration drain) {
  fleet.stop();
  std::this_thread::sleep_for(drain);
  // Taken after the drain, so that sends still under way can arrive, and before close, so that
  // closing the clients does not add to the counts.
  const RunCounts c = fleet.counts();
  record["order"] = json::object{{"gaps", c.gaps},
                                 {"duplicates", c.duplicates},
                                 {"reordered", c.reordered},
                                 {"undelivered", fleet.undelivered()}};
  record["errors"] = c.errors;
  record["closed"] = c.closed;
  record["total_deliveries"] = c.deliveries;
  fleet.close();
}

json::object& failedAt(json::object& record, std::string_view step) {
  // A later failure replaces the step named by an earlier one.
  record["failed"] = step;
  return record;
}

}  // namespace bench
