#pragma once

#include <cstddef>
#include <vector>

#include "bench/server/event_tag.h"
#include "bench/server/window_metrics.h"

namespace bench {

// A room's sends that have not reached every receiver yet. A room has only a few in flight, so a
// short vector searched from the oldest is the cheapest store.
class PendingSends {
 public:
  // A send scheduled at `scheduled`, handed to its socket at `sent`, that `receivers` members must get.
  void add(const EventTag& tag, Clock::time_point scheduled, Clock::time_point sent, int receivers);
  // One receiver got it; the last one's arrival is a latency sample (from the scheduled time, and
  // from the actual send).
  void arrived(const EventTag& tag, Clock::time_point at, WindowMetrics& metrics);
  // Sends of the window still missing a receiver count with their age so far.
  void flushIncomplete(Clock::time_point now, WindowMetrics& metrics) const;
  // Receptions still owed, over every send.
  std::uint64_t owed() const;

 private:
  struct Entry {
    EventTag tag;
    Clock::time_point scheduled;
    Clock::time_point sent;
    int remaining;
  };
  std::vector<Entry> entries_;
};

}  // namespace bench
