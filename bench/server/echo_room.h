#pragma once

#include <array>
#include <cstddef>
#include <deque>

#include "bench/server/bench_room.h"
#include "bench/server/order_check.h"

namespace bench {

// Two players relaying to each other as fast as the server allows: each keeps a fixed number of
// events in flight and sends the next as soon as its partner received one. With enough pairs the
// server's core is saturated, which gives the relay's ceiling. Latency runs from send to receipt.
class EchoRoom : public BenchRoom {
 public:
  static constexpr int kInFlight = 16;  // per direction

  EchoRoom(Context context, std::string name, const std::string& userPrefix, std::uint64_t firstUser);

  // The content size of the sends that follow.
  void setPayload(std::size_t bytes) { payload_ = bytes; }

  void start(Clock::time_point firstSend) override;
  void stop() override { running_ = false; }
  void flushIncomplete(Clock::time_point now) override;
  std::uint64_t undelivered() const override;
  void eventArrived(int seat, int code, std::string_view content, Clock::time_point at) override;
  void propsArrived(int, const boost::json::object&, Clock::time_point) override {}

 private:
  void sendOne(int seat);

  std::size_t payload_ = 64;
  bool running_ = false;
  std::array<std::uint32_t, 2> sent_{};
  std::array<std::deque<Clock::time_point>, 2> inFlight_;  // send times, by sender
  std::array<OrderCheck, 2> seen_{};                       // by receiver
};

}  // namespace bench
