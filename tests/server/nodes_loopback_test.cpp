// Several ludo-server nodes sharing one PostgreSQL and one Redis, all started by this binary on
// loopback: what one node writes or announces, another reads or delivers, and the users of a node
// killed with kill -9 go offline for everyone within the heartbeat timeout.
#include <memory>
#include <string>
#include <vector>

#include "loopback_support.h"
#include "postgres_test_server.h"
#include "redis_test_server.h"

namespace server::test {
namespace {

using server_test::PostgresTestServer;
using server_test::RedisTestServer;

constexpr const char* kRoomApp = "5d3c0b7e-6f1a-4c2e-9b8d-2a7f4e1c9a01";
constexpr const char* kChatApp = "9a1e4b2c-3d5f-4e6a-8b7c-1d2e3f4a5b60";
constexpr const char* kSharedSecret = "a-token-secret-every-node-of-this-test-shares";

struct Player {
  std::string id;
  std::string ticket;
  std::string token;
};

Player signUp(unsigned short port, const std::string& customId) {
  const HttpAnswer login = backendCall(port, "LoginWithCustomID", {{"customId", customId}});
  EXPECT_EQ(login.body.at("ok"), true) << json::serialize(login.body);
  const json::object& body = login.body.at("body").as_object();
  return {std::string(body.at("playerId").as_string()), std::string(body.at("sessionTicket").as_string()), {}};
}

std::string roomToken(unsigned short port, const Player& p) {
  const HttpAnswer token = backendCall(port, "GetRoomServiceToken", {{"applicationId", kRoomApp}}, p.ticket);
  EXPECT_EQ(token.body.at("ok"), true) << json::serialize(token.body);
  return std::string(token.body.at("body").at("token").as_string());
}

json::object chatAuth(const Player& p) {
  return {{"appId", kChatApp},
          {"gameVersion", "1.0_com.ludo.qorvi.new2020"},
          {"userId", p.id},
          {"username", p.id},
          {"Token", p.token}};
}

// The next status update that shows status. A node hears of a status change through Redis a moment
// after the change, so a watcher who asked for the status in between may hear it twice; what it hears
// last is the newest.
std::optional<json::object> statusReaching(WsClient& client, int status) {
  for (auto update = client.push("StatusUpdate"); update; update = client.push("StatusUpdate")) {
    if (update->at("status") == status) return update;
  }
  return std::nullopt;
}

class SeveralNodes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (PostgresTestServer::unavailable() || RedisTestServer::unavailable()) return;
    database_ = new std::string(PostgresTestServer::shared().freshDatabase());
    for (int i = 0; i < 3; ++i) nodes_.push_back(startNode("node-" + std::to_string(i)).release());
  }
  static void TearDownTestSuite() {
    for (ServerProcess* node : nodes_) delete node;
    nodes_.clear();
    delete database_;
    database_ = nullptr;
  }
  void SetUp() override {
    if (auto why = PostgresTestServer::unavailable()) GTEST_SKIP() << *why;
    if (auto why = RedisTestServer::unavailable()) GTEST_SKIP() << *why;
    ASSERT_EQ(nodes_.size(), 3u);
  }

  // A node on the shared database and Redis, beating every 0.2 s and given up after 1 s.
  static std::unique_ptr<ServerProcess> startNode(const std::string& id) {
    return std::make_unique<ServerProcess>(std::vector<std::string>{
        "--storage", *database_, "--redis", RedisTestServer::shared().address(), "--node-id", id, "--token-secret",
        kSharedSecret, "--heartbeat-interval", "0.2", "--heartbeat-timeout", "1"});
  }
  static unsigned short port(int node) { return nodes_[static_cast<std::size_t>(node)]->port(); }

  static std::string* database_;
  static std::vector<ServerProcess*> nodes_;
};
std::string* SeveralNodes::database_ = nullptr;
std::vector<ServerProcess*> SeveralNodes::nodes_;

TEST_F(SeveralNodes, DataWrittenThroughOneNodeIsReadThroughAnotherWithTheSameSession) {
  const Player ann = signUp(port(0), "nodes-ann");
  const HttpAnswer written = backendCall(port(0), "UpdateUserData", {{"data", {{"Coins", "5000"}}}}, ann.ticket);
  ASSERT_EQ(written.body.at("ok"), true) << json::serialize(written.body);
  for (int node : {1, 2}) {
    const HttpAnswer read = backendCall(port(node), "GetUserData", {{"keys", {"Coins"}}}, ann.ticket);
    ASSERT_EQ(read.body.at("ok"), true) << json::serialize(read.body);
    EXPECT_EQ(read.body.at("body").at("data").at("Coins"), "5000") << "node " << node;
  }
  EXPECT_EQ(signUp(port(2), "nodes-ann").id, ann.id);
}

TEST_F(SeveralNodes, AFriendsStatusAndAPrivateMessageCrossNodes) {
  Player fay = signUp(port(0), "nodes-fay");
  Player gus = signUp(port(1), "nodes-gus");
  fay.token = roomToken(port(2), fay);  // a token of one node is good on every node
  gus.token = roomToken(port(0), gus);
  WsClient f(port(0), "/chat");
  WsClient g(port(1), "/chat");
  ASSERT_TRUE(f.call("Authenticate", chatAuth(fay)).ok);
  ASSERT_TRUE(g.call("Authenticate", chatAuth(gus)).ok);
  ASSERT_TRUE(g.call("SetStatus", {{"status", 1}}).ok);
  ASSERT_TRUE(f.call("AddFriends", {{"userIds", {gus.id, "nobody"}}}).ok);
  EXPECT_EQ(f.push("StatusUpdate")->at("status"), 1);
  EXPECT_EQ(f.push("StatusUpdate")->at("status"), 0);
  ASSERT_TRUE(g.call("SetStatus", {{"status", 2}, {"message", "playing"}}).ok);
  const auto playing = statusReaching(f, 2);
  ASSERT_TRUE(playing);
  EXPECT_EQ(playing->at("userId"), json::value(gus.id));
  EXPECT_EQ(playing->at("message"), "playing");

  const auto sent = f.call("SendPrivateMessage", {{"to", gus.id}, {"message", "INVITE_TO_PLAY_PRIVATE;Fay;500;01234567"}});
  ASSERT_TRUE(sent.ok);
  EXPECT_EQ(sent.body.at("delivered"), true);
  const auto message = g.push("PrivateMessage");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->at("sender"), json::value(fay.id));
  EXPECT_EQ(message->at("message"), "INVITE_TO_PLAY_PRIVATE;Fay;500;01234567");
  EXPECT_EQ(f.call("SendPrivateMessage", {{"to", "nobody"}, {"message", "hi"}}).body.at("delivered"), false);

  g.stream().close(websocket::close_code::normal);
  const auto gone = statusReaching(f, 0);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->at("userId"), json::value(gus.id));
}

TEST_F(SeveralNodes, AKilledNodesUsersGoOfflineForTheOthersWhoCarryOn) {
  auto doomed = startNode("node-doomed");
  Player hal = signUp(doomed->port(), "nodes-hal");
  Player ivy = signUp(port(0), "nodes-ivy");
  hal.token = roomToken(doomed->port(), hal);
  ivy.token = roomToken(port(0), ivy);
  WsClient h(doomed->port(), "/chat");
  WsClient i(port(0), "/chat");
  ASSERT_TRUE(h.call("Authenticate", chatAuth(hal)).ok);
  ASSERT_TRUE(h.call("SetStatus", {{"status", 1}}).ok);
  ASSERT_TRUE(i.call("Authenticate", chatAuth(ivy)).ok);
  ASSERT_TRUE(i.call("AddFriends", {{"userIds", {hal.id}}}).ok);
  EXPECT_EQ(i.push("StatusUpdate")->at("status"), 1);

  ::kill(doomed->pid(), SIGKILL);
  const auto offline = statusReaching(i, 0);  // within the heartbeat timeout and one sweep
  ASSERT_TRUE(offline) << "the killed node's user was never reported offline";
  EXPECT_EQ(offline->at("userId"), json::value(hal.id));
  EXPECT_EQ(i.call("SendPrivateMessage", {{"to", hal.id}, {"message", "hi"}}).body.at("delivered"), false);
  EXPECT_TRUE(i.call("SetStatus", {{"status", 1}}).ok);
  const Player jon = signUp(port(1), "nodes-jon");
  EXPECT_FALSE(jon.id.empty());
}

}  // namespace
}  // namespace server::test
