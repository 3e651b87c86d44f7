#include "server/net/asio_timer_driver.h"

namespace server {

AsioTimerDriver::AsioTimerDriver(boost::asio::io_context& io, TimerQueue& timers)
    : timer_(io), timers_(timers), start_(std::chrono::steady_clock::now()) {
  timers_.setOnEarlierTimer([this] { arm(); });
  arm();
}

AsioTimerDriver::~AsioTimerDriver() { timers_.setOnEarlierTimer({}); }

TimerQueue::Duration AsioTimerDriver::sync() {
  timers_.advanceTo(
      std::chrono::duration_cast<TimerQueue::Duration>(std::chrono::steady_clock::now() - start_));
  return timers_.now();
}

void AsioTimerDriver::stop() {
  stopped_ = true;
  armed_ = false;
  timer_.cancel();
}

// Re-arms only when the earliest timer moved; after it fires, due timers run and the next one is armed.
void AsioTimerDriver::arm() {
  if (stopped_) return;
  const auto due = timers_.nextDue();
  if (!due) return;
  const auto at = start_ + *due;
  if (armed_ && at >= armedFor_) return;
  armed_ = true;
  armedFor_ = at;
  timer_.expires_at(at);
  timer_.async_wait([this](boost::system::error_code ec) {
    if (ec) return;  // re-armed for an earlier moment, or stopped
    armed_ = false;
    sync();
    arm();
  });
}

}  // namespace server
