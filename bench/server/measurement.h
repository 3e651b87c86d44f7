#pragma once

#include <boost/json/object.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "bench/server/core_probe.h"
#include "bench/server/driver_options.h"
#include "bench/server/fleet.h"
#include "bench/server/server_probe.h"
#include "bench/server/window_metrics.h"

namespace bench {

// One measurement window: what the clients saw and what the server spent meanwhile.
struct WindowResult {
  WindowSnapshot snapshot;
  double cpuSeconds = 0.0;  // the server's, between the window's ends
  double wallSeconds = 0.0;
  double coreBusy = -1.0;    // share of the server's core busy with anything (-1: not watched)
  double coreSteal = -1.0;   // share of it the hypervisor took
  double machineBusy = 0.0;  // share of all cores busy with anything
  double driverCpuSeconds = 0.0;
};

// Opens a window of `length` a moment from now, reads the server's CPU time at both ends, gives the
// window's last sends `drain` to arrive, then collects. atStart runs as the window opens.
WindowResult measureWindow(Fleet& fleet, const ServerProbe& probe, const CoreProbe& core,
                           Clock::duration length, Clock::duration drain,
                           const std::function<void()>& atStart = {});

// The figures of one window: deliveries per server CPU-second, latency percentiles, and the memory
// per connection the scenario measured (see ConnectionMemory).
boost::json::object pointJson(WindowResult& result, boost::json::value rssPerConnection,
                              std::size_t connections, int driverThreads);

// The start of a run's line: scenario, server, round, mode, and the machine's load average then.
boost::json::object runRecord(const DriverOptions& options, int threads);

// Stops the traffic, lets it drain, adds the run's fault counts to record and closes every client.
void finishRun(Fleet& fleet, boost::json::object& record, Clock::duration drain);

// Marks record as failed at a step; the run's figures are then not comparable.
boost::json::object& failedAt(boost::json::object& record, std::string_view step);

}  // namespace bench
