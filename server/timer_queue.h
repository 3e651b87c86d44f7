#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <queue>
#include <vector>

namespace server {

// The one clock and timer list of the service cores. Nothing in a core reads a system clock: a driver
// moves time forward (the Asio driver in the real server, the test or simulator on virtual time) and
// every timer due by then runs, in due order.
class TimerQueue {
 public:
  using Duration = std::chrono::microseconds;  // also a moment: the time since the queue began
  using TimerId = std::uint64_t;

  // Time
  Duration now() const { return now_; }

  // Timers
  // Runs fn once, delay after now; a timer added while timers run waits for the next advance.
  TimerId schedule(Duration delay, std::function<void()> fn);
  // Stops a pending timer; safe for unknown, finished or running timers (also from inside one).
  void cancel(TimerId id);

  // Driving
  // The moment the earliest pending timer is due; nothing when none is pending.
  std::optional<Duration> nextDue() const;
  // Sets now to t (never backwards) and runs every timer due by t that was pending when called.
  void advanceTo(Duration t);
  void advanceBy(Duration d) { advanceTo(now_ + d); }
  // Called whenever a timer is added that is due before every other pending one, so a driver can
  // re-arm its wake-up.
  void setOnEarlierTimer(std::function<void()> fn) { onEarlier_ = std::move(fn); }
  std::size_t pendingCount() const { return pending_; }

 private:
  // A timer's id names its slot and the slot's use, so cancelling finds it at once and an old id
  // never reaches a later timer in the same slot.
  static constexpr int kSlotBits = 24;
  static constexpr TimerId kSlotMask = (TimerId{1} << kSlotBits) - 1;
  struct Slot {
    std::function<void()> fn;
    TimerId id = 0;  // 0 while free
    TimerId uses = 0;
  };
  struct Entry {
    Duration due;
    std::uint64_t order;  // scheduling order, for ties and for timers added while timers run
    TimerId id;
    bool operator>(const Entry& o) const { return due != o.due ? due > o.due : order > o.order; }
  };
  bool stale(const Entry& e) const { return slots_[e.id & kSlotMask].id != e.id; }
  std::function<void()> release(TimerId id);
  void dropCancelledTop() const;

  Duration now_{0};
  std::uint64_t nextOrder_ = 1;
  mutable std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap_;  // swept lazily
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::size_t pending_ = 0;
  std::function<void()> onEarlier_;
};

}  // namespace server
