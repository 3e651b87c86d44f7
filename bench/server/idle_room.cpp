/*
 * Sends numbered events from seat 0 and checks them at the other seats: sweep() enters each tag in
 * pending_ with its count of receivers, and eventArrived() reports every valid arrival against it.
 */
#include "bench/server/idle_room.h"

namespace bench {

namespace {
constexpr int kSweepCode = 2;
}

IdleRoom::IdleRoom(Context context, std::string name, const std::string& userPrefix, std::uint64_t firstUser)
    : BenchRoom(context, std::move(name), kSeats, userPrefix, firstUser) {}

void IdleRoom::sweep() {
  const EventTag tag{'S', 0, ++sweeps_};
  const Clock::time_point now = Clock::now();
  pending_.add(tag, now, now, seats() - 1);
  client(0).raiseEvent(kSweepCode, tag.text());
}

void IdleRoom::eventArrived(int seat, int, std::string_view content, Clock::time_point at) {
  const auto tag = EventTag::read(content);
  // Seat 0 must not hear its own sweep, so that is a fault too.
  if (!tag || tag->kind != 'S' || tag->seat != 0 || seat == 0) {
    return metrics().fault(&RunCounts::errors, "room " + name() + ": an event the driver did not send");
  }
  seen_[static_cast<std::size_t>(seat)].see(tag->seq, metrics());
  pending_.arrived(*tag, at, metrics());
}

}  // namespace bench
