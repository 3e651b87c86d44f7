#pragma once

#include <array>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>

#include "bench/server/bench_room.h"
#include "bench/server/order_check.h"
#include "bench/server/pending_sends.h"

namespace bench {

// A table of a Ludo match as the server sees it: the seat on turn raises a short event every
// 250 ms (roll, move, hand-over: three per turn), one player's presence changes every 5 s (a room
// property every member hears of, the setter included) and one player sends a quick-chat text every
// 10 s. Each send's latency runs from its scheduled time to its last receiver.
class LudoRoom : public BenchRoom {
 public:
  static constexpr auto kTurnInterval = std::chrono::milliseconds(250);
  static constexpr auto kPresenceInterval = std::chrono::seconds(5);
  static constexpr auto kChatInterval = std::chrono::seconds(10);
  static constexpr std::size_t kEventBytes = 36;  // the content; with its code about 40 bytes

  // Presence and chat run `slowPhase` turn intervals after their place in the turn cycle: 0 keeps
  // every room's at the same moment of its cycle, a draw per room spreads them over their periods.
  LudoRoom(Context context, std::string name, int seats, const std::string& userPrefix,
           std::uint64_t firstUser, int slowPhase = 0);

  void start(Clock::time_point firstSend) override;
  void stop() override;
  void flushIncomplete(Clock::time_point now) override { pending_.flushIncomplete(now, metrics()); }
  std::uint64_t undelivered() const override { return pending_.owed(); }
  void eventArrived(int seat, int code, std::string_view content, Clock::time_point at) override;
  void propsArrived(int seat, const boost::json::object& props, Clock::time_point at) override;

 private:
  enum Stream { kTurn, kChat, kPresence, kStreams };
  static constexpr int kMaxSeats = 4;

  void arm();
  void onTimer();
  Clock::time_point turnDue() const;
  Clock::time_point presenceDue() const;
  Clock::time_point chatDue() const;
  Clock::time_point nextDue() const;
  void sendTurn(Clock::time_point scheduled);
  void sendPresence(Clock::time_point scheduled);
  void sendChat(Clock::time_point scheduled);
  EventTag nextTag(Stream stream, char kind, int seat);
  void sentNow(const EventTag& tag, Clock::time_point scheduled, int receivers);
  void received(int seat, const EventTag& tag, Clock::time_point at);

  boost::asio::steady_timer timer_;
  Clock::time_point origin_{};
  std::int64_t turns_ = 0;  // sends made so far, per kind
  std::int64_t presence_ = 0;
  std::int64_t chats_ = 0;
  bool running_ = false;
  Clock::duration slowPhase_;
  std::array<std::array<std::uint32_t, kMaxSeats>, kStreams> sent_{};  // [stream][sender]
  std::array<std::array<std::array<OrderCheck, kMaxSeats>, kStreams>, kMaxSeats>
      seen_{};  // [receiver][stream][sender]
  PendingSends pending_;
};

}  // namespace bench
