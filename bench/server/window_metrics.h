#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "bench/server/latency_samples.h"

namespace bench {

using Clock = std::chrono::steady_clock;

// Faults and totals of a whole run: they must all be zero but the totals.
struct RunCounts {
  std::uint64_t gaps = 0;         // sequence numbers that never arrived before a later one
  std::uint64_t duplicates = 0;   // a sequence number seen twice in a row
  std::uint64_t reordered = 0;    // a sequence number older than one already seen
  std::uint64_t undelivered = 0;  // sent, and still missing at some receiver after the final drain
  std::uint64_t errors = 0;       // failed replies, unreadable frames, failed sign-ins
  std::uint64_t closed = 0;       // connections the server ended, or that failed
  std::uint64_t deliveries = 0;   // every relayed push received

  void add(const RunCounts& o);
};

// The figures of one measurement window.
struct WindowSnapshot {
  std::uint64_t deliveries = 0;  // relayed pushes received within the window
  std::uint64_t incomplete = 0;  // sends of the window still missing a receiver when it was read
  LatencySamples latency;        // scheduled send -> last receiver, for sends scheduled in the window
  LatencySamples fromSend;       // actual send -> last receiver: the server's part, without the lag
  LatencySamples sendLag;        // scheduled send -> actual send: how late the driver itself was

  void add(const WindowSnapshot& o);
};

// One worker thread's counters; only that thread touches them.
class WindowMetrics {
 public:
  void open(Clock::time_point start, Clock::time_point end);
  bool inWindow(Clock::time_point t) const { return t >= start_ && t < end_; }

  // A relayed push arrived.
  void delivery(Clock::time_point at);
  // A send scheduled for `scheduled` and handed to its socket at `sent` reached its last receiver.
  void completed(Clock::time_point scheduled, Clock::time_point sent, Clock::time_point done);
  // A send of the window has not reached every receiver yet: counted with its age so far.
  void incomplete(Clock::time_point scheduled, Clock::time_point sent, Clock::time_point now);
  void sent(Clock::time_point scheduled, Clock::time_point at);

  // Faults, with the first few described on stderr.
  void fault(std::uint64_t RunCounts::*counter, std::string_view what, std::uint64_t n = 1);

  WindowSnapshot take();
  const RunCounts& counts() const { return counts_; }

 private:
  Clock::time_point start_{};
  Clock::time_point end_{};
  WindowSnapshot window_;
  RunCounts counts_;
  int described_ = 0;
};

}  // namespace bench
