#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace engine {
class Device;
}

namespace economy {

// The time the fortune wheel goes by. The device's own wall clock can be set
// by its player, so the wheel takes now from the server once and moves it on
// by the device's monotonic clock; until the server has answered, now is
// unknown and no free spin is granted. Ticks are the record's encoding
// (100-nanosecond units since 0001-01-01 00:00). One per device.
class WheelClock {
 public:
  using Answer = std::function<void(std::int64_t ticks)>;
  using Failure = std::function<void(const std::string& message)>;
  // Asks the server for its now; exactly one of the callbacks runs, on the
  // device's main thread.
  using Source = std::function<void(Answer ok, Failure err)>;

  static WheelClock& of(engine::Device& device);
  // The ticks of a moment given in Unix seconds (UTC).
  static std::int64_t ticksOfUnixTime(std::int64_t unixSeconds);

  void setSource(Source source) { source_ = std::move(source); }
  // Asks the source unless now is known or a question is on its way; a
  // failure is logged and a later request asks again.
  void request();
  // Now in ticks, or nullopt until the server has answered.
  std::optional<std::int64_t> now() const;

 private:
  Source source_;
  bool asking_ = false;
  std::optional<std::int64_t> serverTicks_;
  double realTimeAtAnswer_ = 0;
};

}  // namespace economy
