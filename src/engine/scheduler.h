#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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
  Id schedule(const void* owner, std::string name, double delay, std::function<void()> fn);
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
  struct Entry {
    const void* owner;
    std::string name;
    std::function<void()> fn;
    bool cancelled = false;
  };
  // Ordered by due time, then by scheduling order, so equal times keep order.
  using Key = std::pair<double, Id>;

  std::map<Key, Entry> entries_;
  std::map<Id, double> dueById_;
  Id nextId_ = 1;
  double now_ = 0;
  std::size_t live_ = 0;
};

}  // namespace engine
