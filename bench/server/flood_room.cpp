#include "bench/server/flood_room.h"

namespace bench {

namespace {
constexpr int kFloodCode = 1;
constexpr auto kTick = std::chrono::milliseconds(1);
}  // namespace

FloodRoom::FloodRoom(Context context, std::string name, const std::string& userPrefix,
                     std::uint64_t firstUser)
    : BenchRoom(context, std::move(name), kSeats, userPrefix, firstUser), timer_(io()) {}

void FloodRoom::start(Clock::time_point) {
  flooding_ = true;
  inRoom_ = true;
  enteredAt_ = Clock::now();
  ++tally_.entries;
  tick();
}

// The flooder leaves with the flood, so that its last drop is not taken for a fault.
void FloodRoom::stop() {
  if (flooding_) client(kFlooder).close();
  flooding_ = false;
  inRoom_ = false;
  timer_.cancel();
}

// Tops the flooder's queue up every millisecond, so that the socket always has more to take.
void FloodRoom::tick() {
  if (!flooding_) return;
  if (inRoom_) {
    BenchClient& flooder = client(kFlooder);
    for (int i = 0; i < kPerTick && flooder.queuedFrames() < kMaxQueued; ++i) {
      flooder.raiseEvent(kFloodCode, "flood;" + std::to_string(++tally_.sent));
    }
  }
  timer_.expires_after(kTick);
  timer_.async_wait([this](const boost::system::error_code& ec) {
    if (!ec) tick();
  });
}

void FloodRoom::eventArrived(int seat, int code, std::string_view, Clock::time_point) {
  if (seat == kFlooder || code != kFloodCode) {
    return metrics().fault(&RunCounts::errors, "room " + name() + ": an event the flooder did not send");
  }
  ++tally_.relayed;
}

void FloodRoom::clientConnected(int seat) {
  if (seat == kFlooder && returning_) return client(kFlooder).joinRoom(name());
  BenchRoom::clientConnected(seat);
}

void FloodRoom::clientJoined(int seat, int actor) {
  if (seat == kFlooder && returning_) {
    returning_ = false;
    inRoom_ = true;
    enteredAt_ = Clock::now();
    ++tally_.entries;
    return;
  }
  BenchRoom::clientJoined(seat, actor);
}

// The flooder's refusals and drops are what the scenario wants to see; anything else is a fault.
void FloodRoom::clientFailed(int seat, std::string_view why, bool connectionLost) {
  if (seat != kFlooder || !flooding_) return BenchRoom::clientFailed(seat, why, connectionLost);
  if (!connectionLost) {
    if (why.find("RATE_LIMITED") != std::string_view::npos) return void(++tally_.refused);
    return BenchRoom::clientFailed(seat, why, connectionLost);
  }
  if (inRoom_) {
    ++tally_.drops;
    tally_.dropAfterMs.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - enteredAt_).count());
  }
  inRoom_ = false;
  comeBack();
}

void FloodRoom::comeBack() {
  returning_ = true;
  client(kFlooder).connect(io(), target());
}

}  // namespace bench
