// The room directory that nodes share through Redis: listing, names unique across nodes, atomic seat
// claims, and the heartbeat that takes a dead node's rooms out of play. Runs against a redis-server
// the binary starts for itself.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <boost/json/serialize.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "redis_test_server.h"
#include "server/cluster/redis_connection.h"
#include "server/cluster/room_directory.h"
#include "support/loopback_listener.h"

namespace server_test {
namespace {

namespace json = boost::json;
using server::DirectoryRoom;
using server::RedisAddress;
using server::RedisConnection;
using server::RoomDirectory;
using server::SeatClaim;
using Outcome = server::SeatClaim::Outcome;

constexpr std::string_view kVersion = "1.0_test";

DirectoryRoom room(std::string name, int capacity, json::object props = {}) {
  DirectoryRoom r;
  r.name = std::move(name);
  r.maxPlayers = capacity;
  r.capacity = capacity;
  r.props = std::move(props);
  r.lobbyProps = r.props;
  return r;
}

RedisAddress localRedis() {
  std::string error;
  return RedisAddress::parse(RedisTestServer::shared().address(), &error);
}

// One node's view of the directory: its own Redis connection and node id.
struct Node {
  Node(std::string id, const std::string& prefix, std::chrono::milliseconds timeout = std::chrono::seconds(30))
      : redis(localRedis(), std::chrono::seconds(2)), directory(redis, {std::move(id), timeout, prefix}) {
    directory.beat();
  }
  RedisConnection redis;
  RoomDirectory directory;
};

class RoomDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = RedisTestServer::unavailable()) GTEST_SKIP() << *why;
    prefix_ = RedisTestServer::shared().freshPrefix();
    for (const char* id : {"node-a", "node-b", "node-c"}) nodes_.push_back(std::make_unique<Node>(id, prefix_));
  }

  RoomDirectory& a() { return nodes_[0]->directory; }
  RoomDirectory& b() { return nodes_[1]->directory; }
  RoomDirectory& c() { return nodes_[2]->directory; }

  static std::string names(const std::vector<DirectoryRoom>& rooms) {
    std::string text;
    for (const auto& r : rooms) text += r.name + "(" + std::to_string(r.players) + "/" + std::to_string(r.maxPlayers) + ") ";
    return text;
  }

  std::string prefix_;
  std::vector<std::unique_ptr<Node>> nodes_;
};

TEST_F(RoomDirectoryTest, EveryNodeListsTheRoomsOfAllInTheOrderCreated) {
  const std::uint64_t before = b().listing(kVersion).seq;
  ASSERT_TRUE(a().create(kVersion, room("R1", 2, {{"m", "ClassicTwoPlayer500"}})));
  EXPECT_GT(b().listing(kVersion).seq, before) << "a listing tells the announcements it reflects";
  ASSERT_TRUE(b().create(kVersion, room("R2", 4)));
  ASSERT_TRUE(c().create("other-version", room("R3", 4)));
  for (RoomDirectory* node : {&a(), &b(), &c()}) EXPECT_EQ(names(node->listed(kVersion)), "R1(1/2) R2(1/4) ");
  const auto listed = c().listed(kVersion);
  EXPECT_EQ(listed.front().summaryJson(),
            (json::object{{"name", "R1"}, {"playerCount", 1}, {"maxPlayers", 2}, {"props", {{"m", "ClassicTwoPlayer500"}}}}));
  EXPECT_EQ(names(a().listed("other-version")), "R3(1/4) ");
}

TEST_F(RoomDirectoryTest, ARoomNameIsTakenOnceAcrossNodesAndFreeAgainWhenTheRoomIsGone) {
  ASSERT_TRUE(a().create(kVersion, room("12345678", 4)));
  EXPECT_FALSE(b().create(kVersion, room("12345678", 4)));
  EXPECT_FALSE(a().create(kVersion, room("12345678", 4)));
  EXPECT_TRUE(b().create("other-version", room("12345678", 4)));
  b().remove(kVersion, "12345678");  // not b's room: nothing happens
  EXPECT_FALSE(c().create(kVersion, room("12345678", 4)));
  a().remove(kVersion, "12345678");
  EXPECT_TRUE(c().create(kVersion, room("12345678", 4)));
  EXPECT_EQ(c().claim(kVersion, "12345678").node, "node-c");
}

TEST_F(RoomDirectoryTest, ClaimsTakeFreeSeatsUntilTheRoomIsFullOrClosed) {
  ASSERT_TRUE(a().create(kVersion, room("R", 3)));
  const SeatClaim first = b().claim(kVersion, "R");
  EXPECT_EQ(first.outcome, Outcome::Claimed);
  EXPECT_EQ(first.node, "node-a");
  EXPECT_EQ(c().claim(kVersion, "R").outcome, Outcome::Claimed);
  EXPECT_EQ(c().claim(kVersion, "R").outcome, Outcome::Full);
  EXPECT_EQ(names(c().listed(kVersion)), "R(3/3) ");
  a().release(kVersion, "R");
  EXPECT_EQ(b().claim(kVersion, "R").outcome, Outcome::Claimed);
  a().release(kVersion, "R");
  DirectoryRoom closed = room("R", 3);
  closed.isOpen = false;
  a().update(kVersion, closed);
  EXPECT_EQ(b().claim(kVersion, "R").outcome, Outcome::Closed);
  EXPECT_EQ(names(b().listed(kVersion)), "");
  EXPECT_EQ(b().claim(kVersion, "nothing").outcome, Outcome::NotFound);
}

TEST_F(RoomDirectoryTest, AHiddenOpenRoomIsJoinedByNameButNeitherListedNorMatched) {
  DirectoryRoom hidden = room("H", 4, {{"pc", 500}});
  hidden.isVisible = false;
  ASSERT_TRUE(a().create(kVersion, hidden));
  EXPECT_EQ(names(b().listed(kVersion)), "");
  EXPECT_EQ(b().claimRandom(kVersion, {{"pc", 500}}, 0).outcome, Outcome::NotFound);
  EXPECT_EQ(b().claim(kVersion, "H").outcome, Outcome::Claimed);
}

TEST_F(RoomDirectoryTest, RandomClaimsTakeTheOldestRoomWhosePropertiesAndMaximumMatch) {
  ASSERT_TRUE(a().create(kVersion, room("classic-4", 4, {{"m", "ClassicFourPlayer500"}})));
  ASSERT_TRUE(b().create(kVersion, room("quick-2", 2, {{"m", "QuickTwoPlayer10000"}, {"bt", "1;2"}})));
  ASSERT_TRUE(c().create(kVersion, room("quick-2b", 2, {{"m", "QuickTwoPlayer10000"}})));
  struct Row {
    json::object expected;
    int maxPlayers;
    Outcome outcome;
    std::string room;
  };
  const std::vector<Row> rows = {
      {{{"m", "QuickTwoPlayer10000"}}, 0, Outcome::Claimed, "quick-2"},    // quick-2 is now full
      {{{"m", "QuickTwoPlayer10000"}}, 0, Outcome::Claimed, "quick-2b"},   // and now quick-2b
      {{{"m", "QuickTwoPlayer10000"}}, 0, Outcome::NotFound, ""},
      {{{"m", "ClassicTwoPlayer500"}}, 0, Outcome::NotFound, ""},
      {{{"m", "ClassicFourPlayer500"}}, 2, Outcome::NotFound, ""},
      {{{"m", "ClassicFourPlayer500"}, {"bt", nullptr}}, 4, Outcome::Claimed, "classic-4"},
      {{}, 0, Outcome::Claimed, "classic-4"},
  };
  for (const Row& row : rows) {
    const SeatClaim claim = c().claimRandom(kVersion, row.expected, row.maxPlayers);
    EXPECT_EQ(claim.outcome, row.outcome) << json::serialize(row.expected);
    EXPECT_EQ(claim.name, row.room) << json::serialize(row.expected);
  }
}

// A seat claimed in another node's room is leased until the room's node confirms that the player
// arrived; a lease nobody confirms gives its seat back at the first sweep after it ran out, and one
// confirmed after that counts the seat again while the room has one free.
TEST_F(RoomDirectoryTest, ASeatLeasedForAPlayerWhoNeverArrivesIsGivenBackOnceTheLeaseRunsOut) {
  constexpr auto kLease = std::chrono::milliseconds(200);
  Node far("node-far", prefix_, kLease);  // its claims' leases last kLease
  const auto confirm = [&](std::uint64_t lease) { nodes_[0]->redis.command(a().confirmCommand(kVersion, "R", lease)); };
  const auto sweepAfterTheLease = [&] {
    std::this_thread::sleep_for(kLease + std::chrono::milliseconds(50));
    b().sweep();
  };
  ASSERT_TRUE(a().create(kVersion, room("R", 4)));
  EXPECT_EQ(a().claim(kVersion, "R").lease, 0u) << "a seat in a room of the claiming node needs no lease";
  const SeatClaim arrives = far.directory.claim(kVersion, "R");
  const SeatClaim late = far.directory.claim(kVersion, "R");
  ASSERT_NE(arrives.lease, 0u);
  ASSERT_NE(late.lease, 0u);
  EXPECT_EQ(names(b().listed(kVersion)), "R(4/4) ");
  confirm(arrives.lease);
  sweepAfterTheLease();
  EXPECT_EQ(names(b().listed(kVersion)), "R(3/4) ") << "the unconfirmed seat was not given back";
  confirm(late.lease);
  EXPECT_EQ(names(b().listed(kVersion)), "R(4/4) ") << "a player who arrived late is in the room all the same";

  a().release(kVersion, "R");
  const SeatClaim lost = far.directory.claim(kVersion, "R");
  sweepAfterTheLease();
  const SeatClaim taken = far.directory.claim(kVersion, "R");
  ASSERT_EQ(taken.outcome, Outcome::Claimed);
  confirm(lost.lease);
  EXPECT_EQ(names(b().listed(kVersion)), "R(4/4) ") << "a late arrival in a full room counted a seat it cannot have";
  confirm(taken.lease);
  sweepAfterTheLease();
  EXPECT_EQ(names(b().listed(kVersion)), "R(4/4) ");
}

// Twenty players reach three nodes at once, each with a connection of its own, for the one seat
// left: Redis runs the claims one after another, so exactly one of them gets it.
TEST_F(RoomDirectoryTest, TwentyClaimsThroughThreeNodesForTheLastSeatGiveItToExactlyOne) {
  constexpr int kRacers = 20;
  for (int round = 0; round < 5; ++round) {
    const std::string name = "last-seat-" + std::to_string(round);
    ASSERT_TRUE(a().create(kVersion, room(name, 4)));
    ASSERT_EQ(b().claim(kVersion, name).outcome, Outcome::Claimed);
    ASSERT_EQ(c().claim(kVersion, name).outcome, Outcome::Claimed);
    std::vector<std::unique_ptr<Node>> racers;
    for (int i = 0; i < kRacers; ++i) racers.push_back(std::make_unique<Node>(nodes_[i % 3]->directory.nodeId(), prefix_));
    std::atomic<bool> go{false};
    std::atomic<int> claimed{0}, full{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kRacers; ++i) {
      threads.emplace_back([&, i] {
        while (!go) std::this_thread::yield();
        const bool byName = i % 2 == 0;
        const SeatClaim claim = byName ? racers[i]->directory.claim(kVersion, name)
                                       : racers[i]->directory.claimRandom(kVersion, {}, 4);
        if (claim.outcome == Outcome::Claimed) ++claimed;
        if (claim.outcome == Outcome::Full || claim.outcome == Outcome::NotFound) ++full;
      });
    }
    go = true;
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(claimed.load(), 1) << "round " << round;
    EXPECT_EQ(full.load(), kRacers - 1) << "round " << round;
    EXPECT_EQ(names(a().listed(kVersion)).find(name + "(4/4)") != std::string::npos, true) << names(a().listed(kVersion));
    DirectoryRoom closed = room(name, 4);
    closed.isOpen = false;
    a().update(kVersion, closed);
  }
}

// The heartbeat is Redis's own expiry: a node that stops beating loses its rooms within the
// timeout, whoever looks, and the next sweep forgets them.
TEST_F(RoomDirectoryTest, ANodeThatStopsBeatingLosesItsRoomsWithinTheTimeout) {
  constexpr auto kTimeout = std::chrono::milliseconds(300);
  Node dying("node-dying", prefix_, kTimeout);
  ASSERT_TRUE(dying.directory.create(kVersion, room("doomed", 4, {{"m", "x"}})));
  ASSERT_TRUE(a().create(kVersion, room("alive", 4, {{"m", "x"}})));
  EXPECT_EQ(names(b().listed(kVersion)), "doomed(1/4) alive(1/4) ");
  EXPECT_TRUE(b().sweep().nodes.empty());
  const auto stopped = std::chrono::steady_clock::now();
  while (names(b().listed(kVersion)) != "alive(1/4) ") {
    ASSERT_LT(std::chrono::steady_clock::now() - stopped, kTimeout * 10) << "the dead node's room is still listed";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(b().claim(kVersion, "doomed").outcome, Outcome::NotFound);
  EXPECT_EQ(b().claimRandom(kVersion, {{"m", "x"}}, 0).name, "alive");
  const auto gone = c().sweep();
  EXPECT_EQ(gone.nodes, std::vector<std::string>{"node-dying"});
  ASSERT_EQ(gone.rooms.size(), 1u);
  EXPECT_EQ(gone.rooms[0], (std::pair<std::string, std::string>{std::string(kVersion), "doomed"}));
  EXPECT_TRUE(c().sweep().nodes.empty());
  EXPECT_TRUE(b().create(kVersion, room("doomed", 4)));
}

// Scripts cross the network once per connection: calls run them by their digest, and a Redis that
// forgot them (SCRIPT FLUSH) is sent their text again, for one command as for a pipeline.
TEST_F(RoomDirectoryTest, ScriptsRunByTheirDigestAndAreSentAgainToARedisThatForgotThem) {
  RedisConnection admin(localRedis(), std::chrono::seconds(2));
  admin.command({"CONFIG", "RESETSTAT"});
  ASSERT_TRUE(a().create(kVersion, room("R", 4)));
  for (int i = 0; i < 2; ++i) ASSERT_EQ(b().claim(kVersion, "R").outcome, Outcome::Claimed);
  EXPECT_EQ(names(c().listed(kVersion)), "R(3/4) ");
  const std::string stats = admin.command({"INFO", "commandstats"}).text;
  EXPECT_EQ(stats.find("cmdstat_eval:"), std::string::npos) << stats;
  EXPECT_NE(stats.find("cmdstat_evalsha:calls=4,"), std::string::npos) << stats;

  admin.command({"SCRIPT", "FLUSH"});
  EXPECT_EQ(b().claim(kVersion, "R").outcome, Outcome::Claimed);
  admin.command({"SCRIPT", "FLUSH"});
  DirectoryRoom closed = room("R", 4);
  closed.isOpen = false;
  nodes_[0]->redis.pipeline({{"PING"}, a().updateCommand(kVersion, closed)});
  EXPECT_EQ(c().claim(kVersion, "R").outcome, Outcome::Closed);
}

TEST_F(RoomDirectoryTest, NamesAndPropertiesThatLookLikeKeysOrScriptsStayData) {
  const std::string name = "a:b')) redis.call('FLUSHALL') --";
  ASSERT_TRUE(a().create("1:x", room(name, 2, {{"m", "'); redis.call('FLUSHALL"}})));
  ASSERT_TRUE(a().create("1", room("x:" + name, 2)));
  EXPECT_EQ(names(b().listed("1:x")), name + "(1/2) ");
  EXPECT_EQ(names(b().listed("1")), "x:" + name + "(1/2) ");
  EXPECT_EQ(b().claimRandom("1:x", {{"m", "'); redis.call('FLUSHALL"}}, 0).name, name);
}

// Answers of a shape the directory's scripts never give, from a stand-in for Redis that answers
// every command with the number 1, fail as Redis's own failures do: the node's heartbeat logs those
// and carries on, where any other exception would leave its timer and end the server. The answers
// go out at once; the blocking client reads one per command all the same.
TEST(RoomDirectoryReplyTest, AnswersOfAnUnexpectedShapeFailAsRedisErrors) {
  testing_support::LoopbackListener fake([](int client) {
    std::string answers;
    for (int i = 0; i < 1000; ++i) answers += ":1\r\n";
    ::send(client, answers.data(), answers.size(), MSG_NOSIGNAL);
    char buffer[4096];
    pollfd entry{client, POLLIN, 0};
    while (::poll(&entry, 1, 10000) > 0 && ::recv(client, buffer, sizeof buffer, 0) > 0) {
    }
  });
  RedisAddress address;
  address.port = fake.port();
  RedisConnection redis(address, std::chrono::seconds(2));
  RoomDirectory directory(redis, {"node-a", std::chrono::seconds(5), "ludo:"});
  EXPECT_THROW(directory.sweep(), server::RedisError);
  EXPECT_THROW(directory.claim(kVersion, "R1"), server::RedisError);
}

TEST(RedisAddressTest, ReadsHostPortPasswordAndDatabaseAndNeverShowsThePassword) {
  struct Row {
    std::string text;
    std::string host;
    int port;
    std::string password;
    int database;
  };
  const std::vector<Row> rows = {
      {"redis://127.0.0.1:6380", "127.0.0.1", 6380, "", 0},
      {"redis://cache.internal", "cache.internal", 6379, "", 0},
      {"redis://:s3cret@cache.internal:7000/2", "cache.internal", 7000, "s3cret", 2},
      {"redis://ludo:s3cret@cache.internal/1", "cache.internal", 6379, "s3cret", 1},
  };
  for (const Row& row : rows) {
    std::string error;
    const RedisAddress address = RedisAddress::parse(row.text, &error);
    EXPECT_TRUE(error.empty()) << row.text << ": " << error;
    EXPECT_EQ(address.host, row.host) << row.text;
    EXPECT_EQ(address.port, row.port) << row.text;
    EXPECT_EQ(address.password, row.password) << row.text;
    EXPECT_EQ(address.database, row.database) << row.text;
    EXPECT_EQ(address.describe().find("s3cret"), std::string::npos);
  }
  for (const std::string bad : {"http://cache", "redis://:s3cret@cache:99999", "redis://cache/x"}) {
    std::string error;
    RedisAddress::parse(bad, &error);
    EXPECT_FALSE(error.empty()) << bad;
    EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace server_test
