#include "bench/server/ludo_room.h"

#include <algorithm>
#include <boost/json/value.hpp>

namespace bench {

namespace {

constexpr std::array<int, 3> kTurnCodes{50, 51, 172};  // dice roll, pawn move, next player's turn
constexpr int kQuickChatCode = 175;
constexpr auto kPresenceOffset = std::chrono::milliseconds(125);  // keeps the three kinds apart
constexpr auto kChatOffset = std::chrono::milliseconds(62);

// What the game itself would put after the tag for each turn event.
std::string turnText(int code, int seat) {
  const std::string s = std::to_string(seat);
  if (code == 50) return "4;" + s;
  if (code == 51) return "2;" + s + ";4";
  return s;
}

}  // namespace

LudoRoom::LudoRoom(Context context, std::string name, int seats, const std::string& userPrefix,
                   std::uint64_t firstUser, int slowPhase)
    : BenchRoom(context, std::move(name), std::min(seats, kMaxSeats), userPrefix, firstUser),
      timer_(io()),
      slowPhase_(kTurnInterval * slowPhase) {}

void LudoRoom::start(Clock::time_point firstSend) {
  origin_ = firstSend;
  running_ = true;
  arm();
}

void LudoRoom::stop() {
  running_ = false;
  timer_.cancel();
}

Clock::time_point LudoRoom::turnDue() const { return origin_ + kTurnInterval * turns_; }
Clock::time_point LudoRoom::presenceDue() const {
  return origin_ + slowPhase_ % kPresenceInterval + kPresenceOffset + kPresenceInterval * presence_;
}
Clock::time_point LudoRoom::chatDue() const {
  return origin_ + slowPhase_ % kChatInterval + kChatOffset + kChatInterval * chats_;
}
Clock::time_point LudoRoom::nextDue() const { return std::min({turnDue(), presenceDue(), chatDue()}); }

void LudoRoom::arm() {
  timer_.expires_at(nextDue());
  timer_.async_wait([this](const boost::system::error_code& ec) {
    if (ec) return;  // cancelled, perhaps with the room already gone: touch nothing
    onTimer();
  });
}

// Every send that is due goes out, each measured from its own scheduled time, so a late timer
// shows up as latency instead of being hidden.
void LudoRoom::onTimer() {
  if (!running_) return;
  const Clock::time_point now = Clock::now();
  for (int guard = 0; guard < 1000 && nextDue() <= now; ++guard) {
    const Clock::time_point turn = turnDue();
    const Clock::time_point presence = presenceDue();
    const Clock::time_point chat = chatDue();
    if (turn <= presence && turn <= chat) {
      sendTurn(turn);
    } else if (presence <= chat) {
      sendPresence(presence);
    } else {
      sendChat(chat);
    }
  }
  arm();
}

EventTag LudoRoom::nextTag(Stream stream, char kind, int seat) {
  return EventTag{kind, seat, ++sent_[stream][static_cast<std::size_t>(seat)]};
}

void LudoRoom::sendTurn(Clock::time_point scheduled) {
  const int seat = static_cast<int>((turns_ / 3) % seats());
  const int code = kTurnCodes[static_cast<std::size_t>(turns_ % 3)];
  ++turns_;
  const EventTag tag = nextTag(kTurn, 'T', seat);
  const std::string content = padTo(tag.text() + turnText(code, seat), kEventBytes);
  sentNow(tag, scheduled, seats() - 1);
  client(seat).raiseEvent(code, content);
}

// Presence: online (2) and away (3) in turn, as a property of the room under the player's own key.
void LudoRoom::sendPresence(Clock::time_point scheduled) {
  const int seat = static_cast<int>(presence_ % seats());
  const int status = (presence_ / seats()) % 2 == 0 ? 3 : 2;
  ++presence_;
  const EventTag tag = nextTag(kPresence, 'P', seat);
  std::string key = "p";
  key.append(std::to_string(seat));
  const std::string value = tag.text().append(std::to_string(status));
  sentNow(tag, scheduled, seats());
  client(seat).setProperty(key, value);
}

void LudoRoom::sendChat(Clock::time_point scheduled) {
  const int seat = static_cast<int>((chats_ + 1) % seats());
  ++chats_;
  const EventTag tag = nextTag(kChat, 'Q', seat);
  const std::string content = tag.text() + "Well played;" + client(seat).userId();
  sentNow(tag, scheduled, seats() - 1);
  client(seat).raiseEvent(kQuickChatCode, content);
}

// Read just before the send call, whose work on loopback already includes the server's receiving:
// from here on the time is the server's (and the receivers'), before it the driver's lateness.
void LudoRoom::sentNow(const EventTag& tag, Clock::time_point scheduled, int receivers) {
  const Clock::time_point now = Clock::now();
  pending_.add(tag, scheduled, now, receivers);
  metrics().sent(scheduled, now);
}

void LudoRoom::eventArrived(int seat, int, std::string_view content, Clock::time_point at) {
  const auto tag = EventTag::read(content);
  if (!tag || (tag->kind != 'T' && tag->kind != 'Q') || tag->seat >= seats()) {
    return metrics().fault(&RunCounts::errors, "room " + name() + ": an event the driver did not send");
  }
  received(seat, *tag, at);
}

void LudoRoom::propsArrived(int seat, const boost::json::object& props, Clock::time_point at) {
  for (const auto& kv : props) {
    const auto tag = kv.value().is_string() ? EventTag::read(kv.value().get_string()) : std::nullopt;
    if (!tag || tag->kind != 'P' || tag->seat >= seats()) {
      metrics().fault(&RunCounts::errors, "room " + name() + ": a property the driver did not set");
      continue;
    }
    received(seat, *tag, at);
  }
}

void LudoRoom::received(int seat, const EventTag& tag, Clock::time_point at) {
  const Stream stream = tag.kind == 'T' ? kTurn : tag.kind == 'Q' ? kChat : kPresence;
  seen_[static_cast<std::size_t>(seat)][stream][static_cast<std::size_t>(tag.seat)].see(tag.seq, metrics());
  pending_.arrived(tag, at, metrics());
}

}  // namespace bench
