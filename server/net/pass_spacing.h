#pragma once

#include <array>
#include <chrono>
#include <cstddef>

namespace server {

// When the reactor's next pass over ready connections may begin. A pass costs a fixed amount (the
// loop's wake-up, the readiness wait, the clock, the flush) besides its work per connection, so
// holding a pass back pays only when several connections would be served by it instead of by
// wake-ups of their own. While wake-ups come seldom a pass starts at once; once kWakeUps of them
// start within one interval the next passes wait until the interval after the previous one began;
// a held-back pass that finds fewer than half that many ready connections shows the waiting no
// longer saves work, and passes start at once again. Time is passed in, so the rule runs on any
// clock.
class PassSpacing {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kWakeUps = 8;

  // interval 0: never hold a pass back.
  explicit PassSpacing(std::chrono::microseconds interval) : interval_(interval) {}

  // The earliest start of a pass for a wake-up at now: now itself unless passes are spaced.
  Clock::time_point nextPassAt(Clock::time_point now) const;
  // A pass began at start and found ready connections ready.
  void passed(Clock::time_point start, int ready);
  bool spacing() const { return spacing_; }

 private:
  std::chrono::microseconds interval_;
  std::array<Clock::time_point, kWakeUps> starts_{};  // the latest pass starts, a ring
  std::size_t next_ = 0;
  std::size_t seen_ = 0;  // starts in the ring, up to kWakeUps
  bool spacing_ = false;
};

}  // namespace server
