#pragma once

#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/server/bench_room.h"

namespace bench {

// A table of four where one player floods: from start() on, its seat raises events at many times
// any message rate a server would allow, without waiting for answers. When the server drops it, it
// comes back at once (a new connection, authentication, the same room by name) and floods again,
// until stop(). The other three only count the flood events they hear.
class FloodRoom : public BenchRoom {
 public:
  static constexpr int kSeats = 4;
  static constexpr int kFlooder = 3;
  static constexpr int kPerTick = 32;  // events queued a millisecond: 32,000 a second
  static constexpr std::size_t kMaxQueued = 256;

  // What the flood did, over the run.
  struct Tally {
    std::uint64_t entries = 0;        // times the flooder got into the room
    std::uint64_t sent = 0;           // events it sent
    std::uint64_t refused = 0;        // RATE_LIMITED answers it got
    std::uint64_t drops = 0;          // times the server closed its connection
    std::uint64_t relayed = 0;        // flood events its room mates received
    std::vector<double> dropAfterMs;  // from entering to being dropped, per entry
  };

  FloodRoom(Context context, std::string name, const std::string& userPrefix, std::uint64_t firstUser);

  void start(Clock::time_point firstSend) override;
  void stop() override;
  void flushIncomplete(Clock::time_point) override {}
  std::uint64_t undelivered() const override { return 0; }
  void eventArrived(int seat, int code, std::string_view content, Clock::time_point at) override;
  void propsArrived(int, const boost::json::object&, Clock::time_point) override {}

  void clientConnected(int seat) override;
  void clientJoined(int seat, int actor) override;
  void clientFailed(int seat, std::string_view why, bool connectionLost) override;

  const Tally& tally() const { return tally_; }

 private:
  void tick();
  void comeBack();

  boost::asio::steady_timer timer_;
  Tally tally_;
  Clock::time_point enteredAt_{};
  bool flooding_ = false;
  bool inRoom_ = false;
  bool returning_ = false;
};

}  // namespace bench
