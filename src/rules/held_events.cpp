/*
 * Works through the queue from the front and stops at the first event that isn't ready.
 */
#include "rules/held_events.h"

namespace rules {

void HeldEvents::release() {
  if (releasing_) return;
  releasing_ = true;
  drain();
  releasing_ = false;
}

void HeldEvents::drain() {
  while (!held_.empty() && held_.front().ready()) {
    Event next = std::move(held_.front());
    // Taken out before it is applied, since apply() may add further events to held_.
    held_.pop_front();
    next.apply();
  }
}

}  // namespace rules
