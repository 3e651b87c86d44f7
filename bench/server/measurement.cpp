#include "bench/server/measurement.h"

#include <boost/json/value.hpp>
#include <cmath>
#include <fstream>
#include <thread>

namespace bench {
namespace json = boost::json;

namespace {

constexpr auto kLead = std::chrono::milliseconds(20);  // for every worker to hear of the window first

double rounded(double v, double unit) { return std::round(v / unit) * unit; }

}  // namespace

WindowResult measureWindow(Fleet& fleet, const ServerProbe& probe, const CoreProbe& core, Clock::duration length,
                           Clock::duration drain, const std::function<void()>& atStart) {
  const Clock::time_point start = Clock::now() + kLead;
  const Clock::time_point end = start + length;
  fleet.openWindow(start, end);
  std::this_thread::sleep_until(start);
  const double cpuStart = probe.cpuSeconds();
  const CoreProbe::Times coreStart = core.enabled() ? core.read() : CoreProbe::Times{};
  if (atStart) atStart();
  std::this_thread::sleep_until(end);
  const double cpuEnd = probe.cpuSeconds();
  const CoreProbe::Times coreEnd = core.enabled() ? core.read() : CoreProbe::Times{};
  std::this_thread::sleep_for(drain);
  WindowResult result;
  result.snapshot = fleet.collect();
  result.cpuSeconds = cpuEnd - cpuStart;
  result.wallSeconds = std::chrono::duration<double>(length).count();
  if (const double ticks = coreEnd.total - coreStart.total; ticks > 0) {
    result.coreBusy = (coreEnd.busy - coreStart.busy) / ticks;
    result.coreSteal = (coreEnd.steal - coreStart.steal) / ticks;
  }
  return result;
}

json::object pointJson(WindowResult& r, std::int64_t residentGrowth, std::size_t connections) {
  WindowSnapshot& s = r.snapshot;
  const auto deliveries = static_cast<double>(s.deliveries);
  json::object p;
  p["connections"] = connections;
  p["deliveries"] = s.deliveries;
  p["deliveries_per_s"] = rounded(deliveries / r.wallSeconds, 1);
  p["server_cpu_s"] = rounded(r.cpuSeconds, 0.001);
  p["server_cpu_share"] = rounded(r.cpuSeconds / r.wallSeconds, 0.001);
  if (r.coreBusy >= 0) {
    p["server_core_busy_share"] = rounded(r.coreBusy, 0.001);
    p["server_core_steal_share"] = rounded(r.coreSteal, 0.001);
  }
  p["deliveries_per_cpu_s"] = r.cpuSeconds > 0 ? json::value(rounded(deliveries / r.cpuSeconds, 1)) : json::value(nullptr);
  p["samples"] = s.latency.size();
  p["incomplete"] = s.incomplete;
  p["p50_ms"] = rounded(s.latency.percentileMs(0.50), 0.001);
  p["p99_ms"] = rounded(s.latency.percentileMs(0.99), 0.001);
  p["p999_ms"] = rounded(s.latency.percentileMs(0.999), 0.001);
  p["driver_lag_p99_ms"] = rounded(s.sendLag.percentileMs(0.99), 0.001);
  p["rss_per_conn_bytes"] =
      connections > 0 ? json::value(static_cast<double>(residentGrowth) / static_cast<double>(connections)) : json::value(nullptr);
  return p;
}

json::object runRecord(const DriverOptions& o, int threads) {
  double load = -1;
  std::ifstream("/proc/loadavg") >> load;
  return {{"scenario", o.scenario}, {"server", o.serverName},    {"round", o.round},
          {"quick", o.quick},       {"driver_threads", threads}, {"load_average_1m", load}};
}

void finishRun(Fleet& fleet, json::object& record, Clock::duration drain) {
  fleet.stop();
  std::this_thread::sleep_for(drain);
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
  record["failed"] = step;
  return record;
}

}  // namespace bench
