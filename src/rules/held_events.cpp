#include "rules/held_events.h"

#include <utility>

namespace rules {

void HeldEvents::submit(std::function<bool()> ready, std::function<void()> apply) {
  held_.push_back({std::move(ready), std::move(apply)});
  release();
}

// An event applied here may lead to another release (a pawn arriving at
// once); the outer pass goes on with the line instead, so that the order
// stays the order of arrival.
void HeldEvents::release() {
  if (releasing_) return;
  releasing_ = true;
  while (!held_.empty() && (!held_.front().ready || held_.front().ready())) {
    Event next = std::move(held_.front());
    held_.pop_front();
    next.apply();
  }
  releasing_ = false;
}

}  // namespace rules
