/*
 * Tracks each send from add until its last receiver reports through arrived, which records the
 * latency and drops the entry.
 */
#include "bench/server/pending_sends.h"

namespace bench {

void PendingSends::add(const EventTag& tag, Clock::time_point scheduled, Clock::time_point sent,
                       int receivers) {
  // With no receivers nothing would ever remove the entry, and flushIncomplete would report it as
  // incomplete.
  if (receivers > 0) entries_.push_back({tag, scheduled, sent, receivers});
}

// A tag found nowhere was already complete: the receiver's order check reports the repeat.
void PendingSends::arrived(const EventTag& tag, Clock::time_point at, WindowMetrics& metrics) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->tag.kind != tag.kind || it->tag.seat != tag.seat || it->tag.seq != tag.seq) continue;
    if (--it->remaining == 0) {
      metrics.completed(it->scheduled, it->sent, at);
      // erase invalidates the iterator, so the loop must not go on after it.
      entries_.erase(it);
    }
    return;
  }
}

void PendingSends::flushIncomplete(Clock::time_point now, WindowMetrics& metrics) const {
  for (const Entry& e : entries_) metrics.incomplete(e.scheduled, e.sent, now);
}

std::uint64_t PendingSends::owed() const {
  std::uint64_t n = 0;
  for (const Entry& e : entries_) n += static_cast<std::uint64_t>(e.remaining);
  return n;
}

}  // namespace bench
