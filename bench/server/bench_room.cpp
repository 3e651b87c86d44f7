/*
 * Brings a room's clients in step by step, driven by their callbacks. Once every seat is connected
 * seat 0 creates the room, its entry makes the others join, and the last entry settles the room as
 * ready. A failure before that settles it as failed; a later one is only counted.
 */
#include "bench/server/bench_room.h"

namespace bench {

BenchRoom::BenchRoom(Context context, std::string name, int seats, const std::string& userPrefix,
                     std::uint64_t firstUser)
    : context_(context), name_(std::move(name)) {
  for (int s = 0; s < seats; ++s) {
    clients_.push_back(std::make_unique<BenchClient>(*this, s, userPrefix + std::to_string(firstUser + s)));
  }
}

BenchRoom::~BenchRoom() { close(); }

void BenchRoom::enter(std::function<void(bool)> settled) {
  settled_ = std::move(settled);
  for (auto& c : clients_) {
    const bool joins = c->seat() > 0 && context_.joinTarget != nullptr;
    c->connect(context_.io, joins ? *context_.joinTarget : context_.target);
  }
}

void BenchRoom::close() {
  // Set before the clients close, so that losses reported in response are not counted as faults.
  closing_ = true;
  for (auto& c : clients_) c->close();
}

// Seat 0 creates the room once everybody is connected, so that the joins find it.
void BenchRoom::clientConnected(int) {
  if (++connected_ == seats()) client(0).createRoom(name_, seats());
}

void BenchRoom::clientJoined(int seat, int) {
  if (seat == 0) {
    for (int s = 1; s < seats(); ++s) client(s).joinRoom(name_);
  }
  if (++joined_ == seats()) settle(true);
}

void BenchRoom::clientFailed(int, std::string_view why, bool connectionLost) {
  if (closing_) return;
  metrics().fault(connectionLost ? &RunCounts::closed : &RunCounts::errors,
                  "room " + name_ + ": " + std::string(why));
  if (!ready_) settle(false);
}

void BenchRoom::settle(bool ok) {
  if (!settled_) return;
  ready_ = ok;
  // Emptied before the call, so the outcome is reported once even if the callback leads back here.
  auto settled = std::move(settled_);
  settled_ = nullptr;
  settled(ok);
}

}  // namespace bench
