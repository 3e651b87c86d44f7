#pragma once

#include <deque>
#include <functional>

namespace rules {

// The other devices' events that reach the board, kept in the order they
// arrived. One that cannot be shown yet (a move of a pawn still walking its
// previous move here) is held, and so is everything that arrives after it,
// until it can; then they take effect in order. Nothing is dropped.
class HeldEvents {
 public:
  // Whether an event is waiting.
  bool holding() const { return !held_.empty(); }
  // Applies `apply` now when nothing is held and `ready` holds (or is empty);
  // otherwise holds it behind the events already waiting.
  void submit(std::function<bool()> ready, std::function<void()> apply);
  // Applies the waiting events in order for as long as the first is ready.
  void release();

 private:
  struct Event {
    std::function<bool()> ready;
    std::function<void()> apply;
  };
  std::deque<Event> held_;
  bool releasing_ = false;
};

}  // namespace rules
