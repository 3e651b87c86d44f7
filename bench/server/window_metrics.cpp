/*
 * Collects one worker's figures: run totals that keep growing, and a window that open() starts and
 * take() hands over. Deliveries belong to the window by arrival time, latencies and lag by
 * scheduled time, so a send scheduled inside it counts even if it completes after the end.
 */
#include "bench/server/window_metrics.h"

#include <iostream>
#include <utility>

namespace bench {

namespace {
constexpr int kDescribedFaults = 5;  // per worker, so a broken run does not flood the terminal
}

void RunCounts::add(const RunCounts& o) {
  gaps += o.gaps;
  duplicates += o.duplicates;
  reordered += o.reordered;
  undelivered += o.undelivered;
  errors += o.errors;
  closed += o.closed;
  deliveries += o.deliveries;
}

void WindowSnapshot::add(const WindowSnapshot& o) {
  deliveries += o.deliveries;
  incomplete += o.incomplete;
  latency.merge(o.latency);
  fromSend.merge(o.fromSend);
  sendLag.merge(o.sendLag);
}

void WindowMetrics::open(Clock::time_point start, Clock::time_point end) {
  start_ = start;
  end_ = end;
  window_ = {};
}

void WindowMetrics::delivery(Clock::time_point at) {
  ++counts_.deliveries;
  if (inWindow(at)) ++window_.deliveries;
}

// A send scheduled at 100 ms, sent at 103 and done at 110 adds 10 ms to latency and 7 to fromSend.
void WindowMetrics::completed(Clock::time_point scheduled, Clock::time_point sent, Clock::time_point done) {
  if (!inWindow(scheduled)) return;
  window_.latency.add(done - scheduled);
  window_.fromSend.add(done - sent);
}

void WindowMetrics::incomplete(Clock::time_point scheduled, Clock::time_point sent, Clock::time_point now) {
  if (!inWindow(scheduled)) return;
  ++window_.incomplete;
  // The age so far is a lower bound; leaving it out would make stalled sends improve the
  // percentiles.
  window_.latency.add(now - scheduled);
  window_.fromSend.add(now - sent);
}

void WindowMetrics::sent(Clock::time_point scheduled, Clock::time_point at) {
  if (inWindow(scheduled)) window_.sendLag.add(at - scheduled);
}

void WindowMetrics::fault(std::uint64_t RunCounts::*counter, std::string_view what, std::uint64_t n) {
  counts_.*counter += n;
  if (described_ < kDescribedFaults) {
    ++described_;
    std::cerr << "load_driver: " << what << "\n";
  }
}

WindowSnapshot WindowMetrics::take() {
  WindowSnapshot out = std::move(window_);
  window_ = {};
  // With start and end equal, inWindow() is false for every time until the next open().
  start_ = end_ = {};
  return out;
}

}  // namespace bench
