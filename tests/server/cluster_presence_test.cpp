// Presence and private messages across nodes through Redis: who is online where, status changes
// every node hears of in order, messages published to the recipient's node, and the users of a
// dead node reported offline once.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "redis_test_server.h"
#include "server/cluster/presence_directory.h"
#include "server/cluster/redis_connection.h"
#include "server/cluster/redis_subscriber.h"
#include "server/cluster/room_directory.h"

namespace server_test {
namespace {

namespace json = boost::json;
using server::PresenceDirectory;
using server::RedisAddress;
using server::RedisConnection;
using server::RedisSubscriber;
using server::RoomDirectory;

RedisAddress presenceRedis() {
  std::string error;
  return RedisAddress::parse(RedisTestServer::shared().address(), &error);
}

// What a node's subscriber heard, in order.
class Inbox {
 public:
  void take(const std::string& channel, const std::string& payload) {
    std::lock_guard lock(mutex_);
    heard_.push_back(channel + " " + payload);
    changed_.notify_all();
  }
  // The first count messages, waiting for them up to a few seconds.
  std::vector<std::string> first(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(5), [&] { return heard_.size() >= count; });
    return {heard_.begin(), heard_.begin() + static_cast<std::ptrdiff_t>(std::min(count, heard_.size()))};
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> heard_;
};

struct PresenceNode {
  PresenceNode(std::string id, const std::string& prefix, std::chrono::milliseconds timeout = std::chrono::seconds(30))
      : redis(presenceRedis(), std::chrono::seconds(2)),
        rooms(redis, {id, timeout, prefix}),
        presence(redis, {id, prefix}),
        subscriber(presenceRedis(), {presence.statusChannel(), presence.messageChannel()},
                   [this](const std::string& channel, const std::string& payload) { inbox.take(channel, payload); },
                   "presence-test:" + id) {
    rooms.beat();
  }
  Inbox inbox;
  RedisConnection redis;
  RoomDirectory rooms;
  PresenceDirectory presence;
  RedisSubscriber subscriber;
};

class PresenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = RedisTestServer::unavailable()) GTEST_SKIP() << *why;
    prefix_ = RedisTestServer::shared().freshPrefix();
    a_ = std::make_unique<PresenceNode>("node-a", prefix_);
    b_ = std::make_unique<PresenceNode>("node-b", prefix_);
  }
  std::string status() const { return prefix_ + "status"; }

  std::string prefix_;
  std::unique_ptr<PresenceNode> a_, b_;
};

TEST_F(PresenceTest, AUserOnlineOnOneNodeIsSeenFromAnotherUntilThatNodeLetsGo) {
  a_->presence.setOnline("ann", 1, 2, "in a match");
  const auto seen = b_->presence.find("ann");
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->node, "node-a");
  EXPECT_EQ(seen->status, 2);
  EXPECT_EQ(seen->message, "in a match");
  b_->presence.setOffline("ann");  // not b's user: nothing changes
  EXPECT_TRUE(b_->presence.find("ann"));
  b_->presence.setOnline("ann", 1, 1, "");  // ann signed in on b since
  EXPECT_EQ(a_->presence.find("ann")->node, "node-b");
  a_->presence.setOffline("ann");
  EXPECT_TRUE(a_->presence.find("ann"));
  b_->presence.setOffline("ann");
  EXPECT_FALSE(a_->presence.find("ann"));
}

// A user keeps one chat connection across nodes: signing in on another node replaces the connection
// on the first, whose node hears which connection it was, and the status it showed ends for every
// watcher, as when a newer connection replaces an older one on one node.
TEST_F(PresenceTest, SigningInOnAnotherNodeReplacesTheConnectionOnTheFirst) {
  a_->presence.setOnline("ann", 7, 2, "in a match", false);
  b_->presence.setOnline("ann", 3, 0, "", false);
  b_->presence.setOnline("ann", 3, 1, "", false);  // the same connection again: nothing is replaced
  a_->presence.setOnline("bob", 4, 0, "", false);
  b_->presence.setOnline("bob", 5, 0, "", false);  // bob showed no status: nothing to announce
  const auto heard = a_->inbox.first(3);
  ASSERT_EQ(heard.size(), 3u);
  const auto payload = [](const std::string& line) { return json::parse(line.substr(line.find(' ') + 1)); };
  EXPECT_EQ(heard[0].substr(0, heard[0].find(' ')), prefix_ + "messages:node-a");
  EXPECT_EQ(payload(heard[0]), json::parse(R"({"replaced":"ann","connection":"7"})"));
  EXPECT_EQ(heard[1], status() + R"( {"userId":"ann","status":0})");
  EXPECT_EQ(payload(heard[2]), json::parse(R"({"replaced":"bob","connection":"4"})"));
  EXPECT_EQ(b_->presence.find("ann")->node, "node-b");
  // A node listing its users again after Redis lost them replaces no newer connection elsewhere.
  EXPECT_EQ(a_->redis.command(a_->presence.onlineCommand("ann", 7, 2, "in a match", true, true)).integer, 0);
  EXPECT_EQ(b_->presence.find("ann")->node, "node-b");
  EXPECT_EQ(a_->redis.command(a_->presence.onlineCommand("cat", 8, 1, "", true, true)).integer, 1);
}

TEST_F(PresenceTest, StatusChangesReachEveryNodeInTheOrderMade) {
  a_->presence.setOnline("ann", 1, 1, "");
  a_->presence.setOnline("ann", 1, 2, "playing");
  a_->presence.setOffline("ann");
  const std::vector<std::string> expected = {
      status() + R"( {"userId":"ann","status":1})",
      status() + R"( {"userId":"ann","status":2,"message":"playing"})",
      status() + R"( {"userId":"ann","status":0})",
  };
  EXPECT_EQ(b_->inbox.first(3), expected);
  EXPECT_EQ(a_->inbox.first(3), expected);
}

TEST_F(PresenceTest, APrivateMessageGoesToTheRecipientsNodeOnly) {
  a_->presence.setOnline("ann", 1, 1, "");
  EXPECT_TRUE(b_->presence.sendPrivateMessage("ann", "bob", "join 04718263"));
  EXPECT_FALSE(b_->presence.sendPrivateMessage("nobody", "bob", "hello"));
  const auto heard = a_->inbox.first(2);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1], prefix_ + R"(messages:node-a {"to":"ann","sender":"bob","message":"join 04718263"})");
  for (const std::string& line : b_->inbox.first(1)) EXPECT_EQ(line.find("messages:"), std::string::npos);
}

TEST_F(PresenceTest, TheUsersOfANodeThatStopsBeatingGoOfflineForEveryNodeOnce) {
  auto dying = std::make_unique<PresenceNode>("node-dying", prefix_, std::chrono::milliseconds(300));
  dying->presence.setOnline("cat", 1, 1, "");
  dying->presence.setOnline("dan", 2, 1, "");
  a_->presence.setOnline("ann", 1, 1, "");
  const auto stopped = std::chrono::steady_clock::now();
  while (b_->presence.find("cat")) {
    ASSERT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(3));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(b_->presence.sendPrivateMessage("dan", "bob", "hello"));
  const auto swept = b_->rooms.sweep();
  ASSERT_EQ(swept.nodes, std::vector<std::string>{"node-dying"});
  std::vector<std::string> gone = b_->presence.forgetNode(swept.nodes[0]);
  std::sort(gone.begin(), gone.end());
  EXPECT_EQ(gone, (std::vector<std::string>{"cat", "dan"}));
  EXPECT_TRUE(a_->rooms.sweep().nodes.empty());
  const auto heard = a_->inbox.first(5);
  ASSERT_EQ(heard.size(), 5u);
  std::vector<std::string> offline(heard.begin() + 3, heard.end());
  std::sort(offline.begin(), offline.end());
  EXPECT_EQ(offline, (std::vector<std::string>{status() + R"( {"userId":"cat","status":0})",
                                               status() + R"( {"userId":"dan","status":0})"}));
  EXPECT_TRUE(a_->presence.find("ann"));
}

TEST_F(PresenceTest, ASubscriberKnowsWhenItsConnectionBroke) {
  EXPECT_FALSE(a_->subscriber.broken());
  RedisConnection admin(presenceRedis(), std::chrono::seconds(2));
  admin.command({"CLIENT", "KILL", "TYPE", "pubsub"});
  const auto killed = std::chrono::steady_clock::now();
  while (!a_->subscriber.broken()) {
    ASSERT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(3));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace
}  // namespace server_test
