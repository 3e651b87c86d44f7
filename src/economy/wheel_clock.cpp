/*
 * Derives the current time from one server answer plus the device time elapsed since it arrived.
 */
#include "economy/wheel_clock.h"

#include <cmath>

#include "engine/device.h"
#include "engine/log.h"

namespace economy {
namespace {

// The double scales fractional seconds in now(); the integer keeps ticksOfUnixTime exact, as
// values near 6e17 are beyond a double's exact integers.
constexpr double kTicksPerSecond = 1e7;
constexpr std::int64_t kWholeTicksPerSecond = 10'000'000;
// Ticks between 0001-01-01 and 1970-01-01.
constexpr std::int64_t kTicksAtUnixEpoch = 621'355'968'000'000'000;

}  // namespace

WheelClock& WheelClock::of(engine::Device& device) { return device.singleton<WheelClock>(); }

std::int64_t WheelClock::ticksOfUnixTime(std::int64_t unixSeconds) {
  return kTicksAtUnixEpoch + unixSeconds * kWholeTicksPerSecond;
}

void WheelClock::request() {
  if (serverTicks_ || asking_) return;
  engine::Device& device = engine::Device::current();
  if (!source_) {
    device.log().warn("Wheel: no server time source; free spins wait");
    return;
  }
  // Set before the call: a source that answers at once clears the flag, and setting it afterwards
  // would block later requests.
  asking_ = true;
  source_(
      [this, &device](std::int64_t ticks) {
        asking_ = false;
        serverTicks_ = ticks;
        realTimeAtAnswer_ = device.realTime();
      },
      [this, &device](const std::string& message) {
        asking_ = false;
        device.log().warn("Wheel: server time unknown: " + message);
      });
}

std::optional<std::int64_t> WheelClock::now() const {
  if (!serverTicks_) return std::nullopt;
  const double elapsed = engine::Device::current().realTime() - realTimeAtAnswer_;
  // Only the elapsed part goes through floating point: 2.5 s adds 25,000,000 ticks.
  return *serverTicks_ + static_cast<std::int64_t>(std::llround(elapsed * kTicksPerSecond));
}

}  // namespace economy
