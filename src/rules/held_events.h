#pragma once

#include <deque>
#include <functional>
#include <utility>

namespace rules {

// The other devices' events that reach the board, kept in the order they
// arrived. One that cannot be shown yet (a move of a pawn still walking its
// previous move here) is held, and so is everything that arrives after it,
// until it can; then they take effect in order. Nothing is dropped.
class HeldEvents {
 public:
  // Whether an event is waiting.
  bool holding() const { return !held_.empty(); }
  // Applies `apply` now when nothing is held and `ready()` holds; otherwise
  // holds it behind the events already waiting. Most events take effect at
  // once, and those are never stored.
  template <class Ready, class Apply>
  void submit(Ready&& ready, Apply&& apply);
  // Applies the waiting events in order for as long as the first is ready.
  void release();

 private:
  struct Event {
    std::function<bool()> ready;
    std::function<void()> apply;
  };
  // Applies the waiting events that are ready, in order; runs while
  // releasing_ is set.
  void drain();

  std::deque<Event> held_;
  bool releasing_ = false;
};

// An event applied here may lead to another submit or release (a pawn
// arriving at once); that one waits in line for the outer pass instead, so
// that the order stays the order of arrival.
template <class Ready, class Apply>
void HeldEvents::submit(Ready&& ready, Apply&& apply) {
  if (releasing_ || holding()) {
    held_.push_back({std::forward<Ready>(ready), std::forward<Apply>(apply)});
    release();
    return;
  }
  if (!ready()) {
    held_.push_back({std::forward<Ready>(ready), std::forward<Apply>(apply)});
    return;
  }
  releasing_ = true;
  apply();
  drain();
  releasing_ = false;
}

}  // namespace rules
