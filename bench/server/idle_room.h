#pragma once

#include <array>

#include "bench/server/bench_room.h"
#include "bench/server/order_check.h"
#include "bench/server/pending_sends.h"

namespace bench {

// Four players who joined and then do nothing, as at a table whose players are all thinking. Sweeps
// (one event from seat 0 each) at the end prove that every idle connection is still served.
class IdleRoom : public BenchRoom {
 public:
  IdleRoom(Context context, std::string name, const std::string& userPrefix, std::uint64_t firstUser);

  // Seat 0 raises one event that every other seat must receive.
  void sweep();

  void start(Clock::time_point) override {}
  void stop() override {}
  void flushIncomplete(Clock::time_point now) override { pending_.flushIncomplete(now, metrics()); }
  std::uint64_t undelivered() const override { return pending_.owed(); }
  void eventArrived(int seat, int code, std::string_view content, Clock::time_point at) override;
  void propsArrived(int, const boost::json::object&, Clock::time_point) override {}

 private:
  static constexpr int kSeats = 4;
  std::uint32_t sweeps_ = 0;
  std::array<OrderCheck, kSeats> seen_{};  // by receiver
  PendingSends pending_;
};

}  // namespace bench
