#include "server/timer_queue.h"

#include <utility>

namespace server {

TimerQueue::TimerId TimerQueue::schedule(Duration delay, std::function<void()> fn) {
  if (delay < Duration::zero()) delay = Duration::zero();
  const TimerId id = nextId_++;
  const std::optional<Duration> earliest = nextDue();
  heap_.push({now_ + delay, id});
  pending_.emplace(id, std::move(fn));
  if (onEarlier_ && (!earliest || now_ + delay < *earliest)) onEarlier_();
  return id;
}

// Cancelling only forgets the callback; the heap entry is swept when it reaches the top.
void TimerQueue::cancel(TimerId id) { pending_.erase(id); }

void TimerQueue::dropCancelledTop() const {
  while (!heap_.empty() && !pending_.contains(heap_.top().id)) heap_.pop();
}

std::optional<TimerQueue::Duration> TimerQueue::nextDue() const {
  dropCancelledTop();
  if (heap_.empty()) return std::nullopt;
  return heap_.top().due;
}

// Timers scheduled by a running callback get ids above `last`, so they wait for the next call even
// when due at once; a callback may cancel any timer, itself included.
void TimerQueue::advanceTo(Duration t) {
  if (t > now_) now_ = t;
  const TimerId last = nextId_ - 1;
  std::vector<Entry> later;
  while (true) {
    dropCancelledTop();
    if (heap_.empty() || heap_.top().due > now_) break;
    const Entry top = heap_.top();
    heap_.pop();
    if (top.id > last) {
      later.push_back(top);
      continue;
    }
    auto it = pending_.find(top.id);
    std::function<void()> fn = std::move(it->second);
    pending_.erase(it);
    fn();
  }
  for (const Entry& e : later) heap_.push(e);
}

}  // namespace server
