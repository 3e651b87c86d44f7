/*
 * Plays one part's tables and obeys commands read line by line from stdin. runClusterPart loads
 * the token cache, hands it to a ClusterPart and turns each line into a call on it, which in turn
 * drives the Fleet holding the rooms and clients. Commands run one after another on the reading
 * thread, so the answer to a window comes after its length and drain have passed. The fleet is
 * given a pointer to the token cache, so the cache is created first and outlives the part.
 */
#include "bench/server/cluster_part.h"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/json/array.hpp>
#include <functional>
#include <random>
#include <iostream>
#include <sstream>
#include <thread>

#include "bench/server/json_line.h"
#include "bench/server/ludo_room.h"
#include "bench/server/ludo_tables.h"
#include "bench/server/measurement.h"

namespace bench {
namespace json = boost::json;

namespace {

// Given to prepare and then to enter, 240 s together, which stays below the 300 s the coordinator
// waits for the answer to a grow.
constexpr auto kSetUpDeadline = std::chrono::seconds(120);
constexpr auto kFinalDrain = std::chrono::seconds(1);
constexpr auto kStartDelay = std::chrono::milliseconds(100);
// Turn intervals in the chat's period (10 s), over which --spread draws each table's moment.
constexpr std::uint64_t kSlowPhases = LudoRoom::kChatInterval / LudoRoom::kTurnInterval;

// Hands over the single samples because percentiles of separate parts cannot be combined; the
// coordinator pools the samples and takes its percentiles from the pool.
json::array asArray(const LatencySamples& samples) {
  json::array out;
  out.reserve(samples.size());
  for (const std::uint32_t us : samples.micros()) out.emplace_back(us);
  return out;
}

// Member order matters here: fleet_ is built from prefix_, so prefix_ must be declared before it.
// The options are held by reference and must outlive the object.
class ClusterPart {
 public:
  ClusterPart(const ClusterOptions& o, TokenCache& tokens)
      : options_(o), prefix_(o.userPrefix + o.part + "-"), fleet_(target(o), fleetOptions(o, prefix_, tokens)) {}

  json::object grow(std::size_t rooms);
  json::object window(std::int64_t startNs, int lengthMs, int drainMs);
  json::object finish();

 private:
  static Target target(const ClusterOptions& o, int port) {
    return {{boost::asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)},
            "127.0.0.1:" + std::to_string(port), o.appId, o.gameVersion};
  }
  static Target target(const ClusterOptions& o) { return target(o, o.port); }
  static Fleet::Options fleetOptions(const ClusterOptions& o, const std::string& prefix, TokenCache& tokens) {
    Fleet::Options f;
    f.threads = o.threads;
    f.userPrefix = prefix;
    f.tokens = &tokens;
    // Set just when the joining players go elsewhere. With --relay on a single node the next node
    // is the node itself, the ports are equal and no join target is set.
    if (o.joinPort != 0 && o.joinPort != o.port) f.joinTarget = target(o, o.joinPort);
    return f;
  }

  const ClusterOptions& options_;
  std::string prefix_;
  // The part's name is mixed into the seed because the coordinator gives all parts the same one;
  // without it they would draw the same phases.
  std::mt19937_64 phases_{options_.seed + std::hash<std::string>{}(options_.part)};
  Fleet fleet_;
};

// rooms is the total to hold, not the number to add: with 100 tables seated, a call with 250
// prepares 150 more. Tables from earlier steps stay.
json::object ClusterPart::grow(std::size_t rooms) {
  const Clock::time_point began = Clock::now();
  const RoomMaker make = [this](BenchRoom::Context c, std::size_t index, std::uint64_t firstUser) {
    const int phase = options_.spread ? static_cast<int>(phases_() % kSlowPhases) : 0;
    return std::make_unique<LudoRoom>(c, "table-" + options_.part + "-" + std::to_string(index), seatsOf(index),
                                      prefix_, firstUser, phase);
  };
  json::object reply;
  // The comparison guards the unsigned subtraction, which would wrap to a huge count if fewer
  // rooms were asked for than are held.
  const std::size_t more = rooms > fleet_.roomCount() ? rooms - fleet_.roomCount() : 0;
  if (!fleet_.prepare(more, make, kSetUpDeadline)) return failedAt(reply, "sign-in");
  if (!fleet_.enter(kSetUpDeadline)) return failedAt(reply, "entering rooms");
  // Including rooms gives each size of the ramp a seed of its own, while a run with the same
  // options repeats them.
  const std::uint64_t seed = options_.seed + rooms + std::hash<std::string>{}(options_.part);
  fleet_.start(Clock::now() + kStartDelay, LudoRoom::kTurnInterval, seed);
  reply["rooms"] = fleet_.roomCount();
  reply["clients"] = fleet_.clientCount();
  reply["setup_s"] = std::chrono::duration<double>(Clock::now() - began).count();
  return reply;
}

// startNs is a reading of the coordinator's steady clock, usable here because both processes run
// on one host and share that clock. The call blocks until the drain is over.
json::object ClusterPart::window(std::int64_t startNs, int lengthMs, int drainMs) {
  const Clock::time_point start{std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(startNs))};
  const Clock::time_point end = start + std::chrono::milliseconds(lengthMs);
  fleet_.openWindow(start, end);
  // Collecting waits past the end so that deliveries still under way when the window closes have
  // time to arrive.
  std::this_thread::sleep_until(end + std::chrono::milliseconds(drainMs));
  WindowSnapshot s = fleet_.collect();
  return {{"deliveries", s.deliveries},
          {"incomplete", s.incomplete},
          {"latency_us", asArray(s.latency)},
          {"lag_us", asArray(s.sendLag)}};
}

json::object ClusterPart::finish() {
  json::object record;
  finishRun(fleet_, record, kFinalDrain);
  return record;
}

}  // namespace

// Commands come from the coordinator, which waits for every answer; a line that is not a command
// is answered with "failed" rather than guessed at.
int runClusterPart(const ClusterOptions& o) {
  TokenCache tokens;
  tokens.load(o.tokenCache);
  ClusterPart part(o, tokens);
  // End of input also ends the loop, without a final answer, and the tokens are still saved below.
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    json::object reply;
    if (command == "grow") {
      std::size_t rooms = 0;
      // The extraction itself is the condition, so a missing or malformed count goes to the
      // failure answer and the part is left as it was.
      reply = words >> rooms ? part.grow(rooms) : failedAt(reply, "grow needs a room count");
    } else if (command == "window") {
      std::int64_t startNs = 0;
      int lengthMs = 0;
      int drainMs = 0;
      reply = words >> startNs >> lengthMs >> drainMs ? part.window(startNs, lengthMs, drainMs)
                                                      : failedAt(reply, "window needs a start, length and drain");
    } else if (command == "finish") {
      // Prints its own answer because the break skips the shared print at the loop's end.
      std::cout << jsonLine(part.finish()) << std::endl;
      break;
    } else {
      failedAt(reply, "unknown command " + command);
    }
    // endl flushes, which the protocol depends on: an answer left in the buffer would keep the
    // coordinator waiting until its deadline.
    std::cout << jsonLine(reply) << std::endl;
  }
  // A cache that cannot be written costs a warning and leaves the exit status at 0, since the
  // measurements have already been delivered.
  if (!tokens.save(o.tokenCache)) std::cerr << "cluster_driver: cannot write " << o.tokenCache << "\n";
  return 0;
}

}  // namespace bench
