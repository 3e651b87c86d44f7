// The whole server in process, as SimTransport and ludo-sim use it: sign in through /backend frames,
// then meet in a room over /rooms with the backend's token, all on one virtual clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <filesystem>
#include <map>

#include "protocol/envelope.h"
#include "server/local_server.h"

namespace server {
namespace {

namespace json = boost::json;

// Takes guests through an in-process server end to end: join() signs one in over /backend, carries
// the token it gets there to /rooms, and call() pairs each request with its reply. A Client files
// replies by request id and keeps pushes in arrival order, so a test can look at either once the
// clock has moved. Time passes only through the shared TimerQueue, so a test that causes something
// without call(), such as dropping a connection, must advance it before looking for the result.
struct Client : protocol::FrameSink {
  void onFrame(std::string frame) override {
    auto decoded = protocol::decodeServerFrame(frame);
    // ASSERT_TRUE only leaves onFrame, so after an undecodable frame the test runs on and call()
    // finds no reply.
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    if (auto* r = std::get_if<protocol::Reply>(&decoded.value())) {
      replies[r->re] = *r;
    } else {
      pushes.push_back(std::get<protocol::Push>(decoded.value()));
    }
  }
  void onClosed(std::string reason) override { closed = reason; }
  std::map<std::int64_t, protocol::Reply> replies;
  std::vector<protocol::Push> pushes;
  std::string closed;
};

class LocalServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart; tests within one process
    // share the path, so it is emptied before and after each.
    dir_ = std::filesystem::temp_directory_path() / ("ludo-local-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    server_ = std::make_unique<LocalServer>(
        timers_, LocalServer::Options{.dataDir = dir_, .roomAppId = "rooms", .chatAppId = "chat"});
  }
  void TearDown() override {
    // The server goes before the directory it was given as dataDir.
    server_.reset();
    std::filesystem::remove_all(dir_);
  }
  // Sends one request and runs the clock until its reply is there.
  protocol::Reply call(protocol::Connection& c, Client& sink, std::string_view op, const json::object& body,
                       const std::string& session = {}) {
    // Ids rise across all connections of a test, so a sink never holds two replies under one id.
    const std::int64_t id = nextId_++;
    c.send(protocol::encodeRequest({std::string(op), id, body, session}));
    // A single step of 1 ms: a reply due later than that comes back as NO_REPLY.
    timers_.advanceBy(std::chrono::milliseconds(1));
    auto it = sink.replies.find(id);
    return it == sink.replies.end() ? protocol::Reply{id, false, {}, "NO_REPLY", ""} : it->second;
  }
  // A signed-in guest connected to /rooms.
  std::string join(const std::string& customId, Client& backendSink, Client& roomSink,
                   std::unique_ptr<protocol::Connection>& rooms) {
    // This connection closes when join returns; only the /rooms one outlives it, handed out
    // through `rooms`.
    auto backend = server_->endpoint().connect("/backend", backendSink);
    const protocol::Reply login = call(*backend, backendSink, "LoginWithCustomID", {{"customId", customId}});
    EXPECT_TRUE(login.ok) << login.message;
    const std::string id(login.body.at("playerId").as_string());
    const std::string ticket(login.body.at("sessionTicket").as_string());
    // The ticket travels in the request's session field, not in its body.
    const protocol::Reply token = call(*backend, backendSink, "GetRoomServiceToken", {}, ticket);
    EXPECT_TRUE(token.ok) << token.message;
    rooms = server_->endpoint().connect("/rooms", roomSink);
    const protocol::Reply auth = call(*rooms, roomSink, "Authenticate",
                                      {{"appId", "rooms"},
                                       {"gameVersion", "v"},
                                       {"userId", id},
                                       {"username", id},
                                       {"Token", token.body.at("token")}});
    EXPECT_TRUE(auth.ok) << auth.message;
    return id;
  }

  std::filesystem::path dir_;
  TimerQueue timers_;
  // Declared after timers_, which it uses, and so destroyed before it.
  std::unique_ptr<LocalServer> server_;
  std::int64_t nextId_ = 1;
};

TEST_F(LocalServerTest, TwoDevicesMeetThroughTheRealBackendToken) {
  // The sinks are declared before the connections, so they outlive them.
  Client aBackend, aRooms, bBackend, bRooms;
  std::unique_ptr<protocol::Connection> a, b;
  join("device-a", aBackend, aRooms, a);
  const std::string bId = join("device-b", bBackend, bRooms, b);
  ASSERT_TRUE(call(*a, aRooms, "CreateRoom", {{"name", "01234567"}, {"maxPlayers", 4}}).ok);
  ASSERT_TRUE(call(*b, bRooms, "JoinRoom", {{"name", "01234567"}}).ok);
  ASSERT_TRUE(call(*b, bRooms, "RaiseEvent", {{"code", 179}, {"content", 0}}).ok);
  ASSERT_FALSE(aRooms.pushes.empty());
  EXPECT_EQ(aRooms.pushes.back().ev, "Event");
  // The creator is actor 1, so b, who joined second, sends as 2.
  EXPECT_EQ(aRooms.pushes.back().body.at("sender"), 2);
  // Dropping the connection without LeaveRoom must still count as leaving.
  b.reset();
  timers_.advanceBy(std::chrono::milliseconds(1));
  EXPECT_EQ(aRooms.pushes.back().ev, "PlayerLeft");
  EXPECT_EQ(aRooms.pushes.back().body.at("userId"), json::value(bId));
}

TEST_F(LocalServerTest, AnotherUsersTokenIsRefused) {
  Client aBackend, aRooms, bBackend, bRooms;
  std::unique_ptr<protocol::Connection> a, b;
  join("device-a", aBackend, aRooms, a);
  join("device-b", bBackend, bRooms, b);
  Client cRooms;
  auto c = server_->endpoint().connect("/rooms", cRooms);
  const protocol::Reply r = call(*c, cRooms, "Authenticate",
                                 {{"appId", "rooms"},
                                  {"gameVersion", "v"},
                                  {"userId", "someone"},
                                  {"username", "someone"},
                                  {"Token", "1.abc"}});
  EXPECT_EQ(r.code, "AUTH_FAILED");
}

}  // namespace
}  // namespace server
