#include "server/net/pass_spacing.h"

#include <algorithm>

namespace server {

PassSpacing::Clock::time_point PassSpacing::nextPassAt(Clock::time_point now) const {
  if (!spacing_ || seen_ == 0) return now;
  const std::size_t latest = (next_ + kWakeUps - 1) % kWakeUps;
  return std::max(now, starts_[latest] + interval_);
}

// Entering needs kWakeUps starts within one interval; leaving, a spaced pass that served fewer than
// half of them. The gap between the two keeps a load near the threshold from flipping every pass.
void PassSpacing::passed(Clock::time_point start, int ready) {
  if (interval_.count() <= 0) return;
  if (spacing_ && ready < static_cast<int>(kWakeUps / 2)) {
    spacing_ = false;
    seen_ = 0;
  }
  starts_[next_] = start;
  next_ = (next_ + 1) % kWakeUps;
  seen_ = std::min(seen_ + 1, kWakeUps);
  // Full, the ring's oldest start is the one the next start will replace.
  if (!spacing_ && seen_ == kWakeUps && start - starts_[next_] < interval_) spacing_ = true;
}

}  // namespace server
