#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Timed calls on one device's game clock. A call is owned by an owner pointer
// (a component, or nullptr for free-standing calls) and carries a method name,
// so that it can be cancelled by that name. Scheduling again never cancels an
// earlier call; cancelling marks the entries and the next pass sweeps them, so
// a call may safely cancel itself or others from inside its own callback.
class Scheduler {
 public:
  using Id = std::uint64_t;

  // Schedules fn at now + delay (a negative delay counts as 0); returns its id.
  Id schedule(const void* owner, std::string_view name, double delay, std::function<void()> fn);
  // Cancels every pending call of owner with that name; returns how many.
  int cancel(const void* owner, std::string_view name);
  // Cancels every pending call of owner, whatever its name.
  int cancelAll(const void* owner);
  // Cancels one call by id; false when it had already run or was cancelled.
  bool cancelId(Id id);
  // True while owner has a pending call of that name.
  bool isPending(const void* owner, std::string_view name) const;

  // Runs every call due at or before now that was scheduled before this pass
  // began; calls added during the pass wait for the next one. Returns how
  // many ran.
  std::size_t runDue(double now);
  // The due time of the earliest pending call, if any.
  std::optional<double> nextDue() const;
  double now() const { return now_; }
  std::size_t pendingCount() const { return live_; }

 private:
  // A call waiting in its slot. Slots are reused, and a slot's name keeps its
  // buffer, so after the first few calls scheduling allocates nothing here.
  struct Call {
    const void* owner = nullptr;
    std::string name;
    std::function<void()> fn;
    Id id = 0;  // 0 while the slot is free
    bool cancelled = false;
  };
  // The queue's entries, a heap ordered by due time, then by scheduling order,
  // so equal times keep order.
  struct Due {
    double at;
    Id id;
    std::uint32_t slot;
  };
  static bool later(const Due& a, const Due& b) { return a.at != b.at ? a.at > b.at : a.id > b.id; }
  bool waiting(const Call& call) const { return call.id != 0 && !call.cancelled; }
  std::function<void()> release(std::uint32_t slot);
  void sweepCancelled();

  std::vector<Call> calls_;
  std::vector<std::uint32_t> freeSlots_;
  std::vector<Due> queue_;  // holds cancelled calls too, until they are swept
  std::vector<std::function<void()>> dropped_;  // a sweep's callbacks, kept for their buffer
  Id nextId_ = 1;
  double now_ = 0;
  std::size_t live_ = 0;
};

}  // namespace engine
