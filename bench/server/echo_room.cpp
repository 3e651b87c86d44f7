/*
 * Keeps a fixed number of events in flight each way between two players: start fills both
 * directions, and each arrival makes its sender send another. The queues of send times pair
 * arrivals with sends and hold what is still owed.
 */
#include "bench/server/echo_room.h"

#include "bench/server/event_tag.h"

namespace bench {

namespace {
constexpr int kEchoCode = 1;
}

EchoRoom::EchoRoom(Context context, std::string name, const std::string& userPrefix, std::uint64_t firstUser)
    : BenchRoom(context, std::move(name), 2, userPrefix, firstUser) {}

void EchoRoom::start(Clock::time_point) {
  running_ = true;
  for (int seat = 0; seat < 2; ++seat) {
    for (int i = 0; i < kInFlight; ++i) sendOne(seat);
  }
}

void EchoRoom::sendOne(int seat) {
  const auto s = static_cast<std::size_t>(seat);
  const EventTag tag{'E', seat, ++sent_[s]};
  inFlight_[s].push_back(Clock::now());
  client(seat).raiseEvent(kEchoCode, padTo(tag.text(), payload_));
}

// Events of one sender arrive in the order sent, so the oldest send time is this event's.
void EchoRoom::eventArrived(int seat, int, std::string_view content, Clock::time_point at) {
  const auto tag = EventTag::read(content);
  // With two seats the sender must be the partner: seat 0 accepts only events from seat 1, and the
  // reverse.
  if (!tag || tag->kind != 'E' || tag->seat != 1 - seat) {
    return metrics().fault(&RunCounts::errors, "room " + name() + ": an event the driver did not send");
  }
  seen_[static_cast<std::size_t>(seat)].see(tag->seq, metrics());
  auto& flight = inFlight_[static_cast<std::size_t>(tag->seat)];
  if (flight.empty()) return;
  metrics().completed(flight.front(), flight.front(), at);
  flight.pop_front();
  // One arrival allows one send, which keeps the number in flight constant. After stop nothing is
  // replaced, so the queues drain.
  if (running_) sendOne(tag->seat);
}

void EchoRoom::flushIncomplete(Clock::time_point now) {
  for (const auto& flight : inFlight_) {
    for (const Clock::time_point sent : flight) metrics().incomplete(sent, sent, now);
  }
}

std::uint64_t EchoRoom::undelivered() const { return inFlight_[0].size() + inFlight_[1].size(); }

}  // namespace bench
