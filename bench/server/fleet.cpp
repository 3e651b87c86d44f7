/*
 * Spreads rooms over several worker threads and lets the calling thread steer them as one group. A
 * batch goes through prepare, enter and start in that order; more batches can join rooms already
 * running, because each shard marks where its new rooms begin. Work is handed to a shard through
 * worker.call, and progress is learned by polling flags and counters that callbacks set. For a
 * measurement, openWindow sets the same bounds on every shard and collect merges their results.
 */
#include "bench/server/fleet.h"

#include <algorithm>
#include <deque>
#include <random>
#include <thread>

#include "bench/server/sign_in_pool.h"
#include "bench/server/worker.h"

namespace bench {

// One worker thread with the rooms it runs. The order of the members matters: signIn is built from
// worker and metrics, so both must be declared before it.
struct Fleet::Shard {
  explicit Shard(const Target& target) : signIn(std::make_unique<SignInPool>(worker.io(), target, metrics)) {}

  Worker worker;  // first: it outlives everything that uses its loop
  WindowMetrics metrics;
  std::unique_ptr<SignInPool> signIn;
  std::vector<std::unique_ptr<BenchRoom>> rooms;
  std::size_t batchStart = 0;  // rooms from here on form the current batch
  std::size_t started = 0;     // rooms before this one have been started
  bool signedIn = false;
  std::size_t signInFailures = 0;
  std::deque<BenchRoom*> toEnter;
  int entering = 0;
  std::size_t settled = 0;  // rooms of the batch that are in, or failed
  std::size_t failed = 0;
};

Fleet::Fleet(Target target, Options options) : target_(std::move(target)), options_(std::move(options)) {
  for (int i = 0; i < std::max(1, options_.threads); ++i) shards_.push_back(std::make_unique<Shard>(target_));
}

Fleet::~Fleet() { close(); }

// The main thread waits on the workers by asking them, a bounded number of times.
bool Fleet::waitFor(const std::function<bool(Shard&)>& done, Clock::duration deadline) {
  const Clock::time_point until = Clock::now() + deadline;
  while (true) {
    bool all = true;
    for (auto& shard : shards_) all = all && shard->worker.call([&] { return done(*shard); });
    if (all) return true;
    // Tested after the shards were asked, so a deadline of zero still asks once; prepare and enter
    // use that to read the failure counts.
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Rooms are built here and handed to their threads before any of their clients does anything.
bool Fleet::prepare(std::size_t count, const RoomMaker& make, Clock::duration deadline) {
  constexpr std::int64_t kTokenMargin = 900;  // seconds a reused token must stay valid: a whole run
  std::vector<std::vector<std::unique_ptr<BenchRoom>>> batches(shards_.size());
  std::vector<std::vector<BenchClient*>> toSignIn(shards_.size());
  // These pointers stay valid when the rooms are handed over, since only the owning unique_ptr
  // moves and not the room.
  std::vector<BenchClient*> batchClients;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t index = rooms_ + i;
    // Rooms are dealt out in turn, and the index runs on across batches: with 4 shards, room 5
    // goes to shard 1.
    const std::size_t s = index % shards_.size();
    const Target* joinTarget = options_.joinTarget ? &*options_.joinTarget : nullptr;
    auto room = make({shards_[s]->worker.io(), shards_[s]->metrics, target_, joinTarget}, index, clients_);
    clients_ += static_cast<std::size_t>(room->seats());
    for (int seat = 0; seat < room->seats(); ++seat) {
      BenchClient& client = room->client(seat);
      batchClients.push_back(&client);
      const auto cached =
          options_.tokens ? options_.tokens->find(client.customId(), kTokenMargin) : std::nullopt;
      if (cached)
        client.setCredentials(cached->userId, cached->token, cached->expiresAt);
      else
        toSignIn[s].push_back(&client);
    }
    batches[s].push_back(std::move(room));
  }
  // Advanced whether or not the sign-ins succeed, as clients_ was above, so a later batch never
  // reuses an index or a user number.
  rooms_ += count;
  for (std::size_t s = 0; s < shards_.size(); ++s) {
    Shard& shard = *shards_[s];
    shard.worker.call([&] {
      shard.batchStart = shard.rooms.size();
      for (auto& room : batches[s]) shard.rooms.push_back(std::move(room));
      // Must be cleared before run, or waitFor could take the previous batch's result for this
      // one's, and a callback that came early would be overwritten.
      shard.signedIn = false;
      shard.signIn->run(std::move(toSignIn[s]), options_.signInLanes, [&shard](std::size_t failures) {
        shard.signInFailures = failures;
        shard.signedIn = true;
      });
    });
  }
  const bool finished = waitFor([](Shard& s) { return s.signedIn; }, deadline);
  // Tokens are kept even if some sign-ins failed, but not after a timeout, when workers may still
  // be writing to the clients.
  if (finished && options_.tokens) keepTokens(batchClients);
  return finished && waitFor([](Shard& s) { return s.signInFailures == 0; }, std::chrono::seconds(0));
}

// The sign-ins are over (the waits above were answered by every worker), so the clients' fields are
// safe to read here.
void Fleet::keepTokens(const std::vector<BenchClient*>& clients) {
  for (const BenchClient* c : clients) {
    if (!c->token().empty())
      options_.tokens->put(c->customId(), {c->userId(), c->token(), c->tokenExpiresAt()});
  }
}

bool Fleet::enter(Clock::duration deadline) {
  for (auto& shard : shards_) {
    shard->worker.call([&] {
      shard->settled = shard->failed = 0;
      for (std::size_t i = shard->batchStart; i < shard->rooms.size(); ++i)
        shard->toEnter.push_back(shard->rooms[i].get());
      enterNext(*shard);
    });
  }
  const bool finished =
      waitFor([](Shard& s) { return s.settled == s.rooms.size() - s.batchStart; }, deadline);
  return finished && waitFor([](Shard& s) { return s.failed == 0; }, std::chrono::seconds(0));
}

// A bounded number of rooms connect at once, so the server's accept queue never overflows.
void Fleet::enterNext(Shard& shard) {
  while (shard.entering < options_.entersInFlight && !shard.toEnter.empty()) {
    BenchRoom* room = shard.toEnter.front();
    shard.toEnter.pop_front();
    ++shard.entering;
    // Each room that finishes, well or not, frees its place and lets the next one in, so the queue
    // empties without the main thread. The shard may be held by reference because it lives on the
    // heap at a fixed address.
    room->enter([this, &shard](bool ok) {
      --shard.entering;
      ++shard.settled;
      if (!ok) ++shard.failed;
      enterNext(shard);
    });
  }
}

void Fleet::start(Clock::time_point base, Clock::duration spread, std::uint64_t seed) {
  // The offsets are drawn here, shard after shard, and not on the workers, so the same seed, rooms
  // and thread count give the same offsets.
  std::mt19937_64 random(seed);
  for (auto& shard : shards_) {
    std::vector<Clock::time_point> starts;
    for (std::size_t i = shard->started; i < shard->rooms.size(); ++i) {
      // At least 1, because the modulo below would otherwise divide by zero. A spread of 0 then
      // gives offset 0, and the rooms start exactly at base.
      const auto ticks = static_cast<std::uint64_t>(std::max<Clock::rep>(1, spread.count()));
      starts.push_back(base + Clock::duration(static_cast<Clock::rep>(random() % ticks)));
    }
    shard->worker.call([&] {
      for (std::size_t i = shard->started; i < shard->rooms.size(); ++i)
        shard->rooms[i]->start(starts[i - shard->started]);
      shard->started = shard->rooms.size();
    });
  }
}

void Fleet::forEachRoom(const std::function<void(BenchRoom&)>& fn) {
  for (auto& shard : shards_) {
    shard->worker.call([&] {
      for (auto& room : shard->rooms) fn(*room);
    });
  }
}

void Fleet::stop() {
  forEachRoom([](BenchRoom& room) { room.stop(); });
}

void Fleet::close() {
  for (auto& shard : shards_) {
    shard->worker.call([&] {
      // Rooms and the sign-in pool are destroyed on the thread whose loop they use. A second
      // close, as from the destructor, finds nothing left to destroy.
      shard->rooms.clear();
      shard->signIn.reset();
    });
  }
}

void Fleet::openWindow(Clock::time_point start, Clock::time_point end) {
  for (auto& shard : shards_) shard->worker.call([&] { shard->metrics.open(start, end); });
}

WindowSnapshot Fleet::collect() {
  WindowSnapshot all;
  for (auto& shard : shards_) {
    all.add(shard->worker.call([&] {
      const Clock::time_point now = Clock::now();
      // Flushing and taking happen in one call on the worker, so events still under way are
      // counted in this snapshot and no arrival can slip in between.
      for (auto& room : shard->rooms) room->flushIncomplete(now);
      return shard->metrics.take();
    }));
  }
  return all;
}

RunCounts Fleet::counts() {
  RunCounts all;
  for (auto& shard : shards_) all.add(shard->worker.call([&] { return shard->metrics.counts(); }));
  return all;
}

std::uint64_t Fleet::undelivered() {
  std::uint64_t n = 0;
  for (auto& shard : shards_) {
    n += shard->worker.call([&] {
      std::uint64_t owed = 0;
      for (auto& room : shard->rooms) owed += room->undelivered();
      return owed;
    });
  }
  return n;
}

}  // namespace bench
