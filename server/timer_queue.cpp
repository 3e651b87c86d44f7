#include "server/timer_queue.h"

#include <stdexcept>
#include <utility>

namespace server {

TimerQueue::TimerId TimerQueue::schedule(Duration delay, std::function<void()> fn) {
  if (delay < Duration::zero()) delay = Duration::zero();
  const std::optional<Duration> earliest = nextDue();
  std::uint32_t index;
  if (freeSlots_.empty()) {
    if (slots_.size() > kSlotMask) throw std::length_error("too many pending timers");
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  } else {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  }
  Slot& slot = slots_[index];
  slot.fn = std::move(fn);
  slot.id = (++slot.uses << kSlotBits) | index;
  heap_.push({now_ + delay, nextOrder_++, slot.id});
  ++pending_;
  if (onEarlier_ && (!earliest || now_ + delay < *earliest)) onEarlier_();
  return slot.id;
}

// Cancelling frees the slot and destroys the callback at once; the heap entry is swept when it
// reaches the top.
void TimerQueue::cancel(TimerId id) {
  const TimerId index = id & kSlotMask;
  if (id == 0 || index >= slots_.size() || slots_[index].id != id) return;
  release(id);
}

// Frees a timer's slot and hands back its callback, to be run or destroyed once the queue is
// consistent again (a capture's destructor may schedule).
std::function<void()> TimerQueue::release(TimerId id) {
  Slot& slot = slots_[id & kSlotMask];
  slot.id = 0;
  freeSlots_.push_back(static_cast<std::uint32_t>(id & kSlotMask));
  --pending_;
  return std::move(slot.fn);
}

void TimerQueue::dropCancelledTop() const {
  while (!heap_.empty() && stale(heap_.top())) heap_.pop();
}

std::optional<TimerQueue::Duration> TimerQueue::nextDue() const {
  dropCancelledTop();
  if (heap_.empty()) return std::nullopt;
  return heap_.top().due;
}

// Timers scheduled by a running callback come after `last`, so they wait for the next call even
// when due at once: such a timer is due at now at the earliest, so it follows every older timer
// due by now, and the first one reached ends the pass. A callback may cancel any timer, itself
// included.
void TimerQueue::advanceTo(Duration t) {
  if (t > now_) now_ = t;
  if (heap_.empty() || heap_.top().due > now_) return;  // the earliest entry, cancelled or not, is not due
  const std::uint64_t last = nextOrder_ - 1;
  while (true) {
    dropCancelledTop();
    if (heap_.empty()) break;
    const Entry top = heap_.top();
    if (top.due > now_ || top.order > last) break;
    heap_.pop();
    std::function<void()> fn = release(top.id);
    fn();
  }
}

}  // namespace server
