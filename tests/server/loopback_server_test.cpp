// The core cases once more, through real sockets against a ludo-server process: backend sign-in and
// room-service token over HTTP, then rooms, events, chat and every kind of bad input over WebSocket.
#include <fstream>
#include <set>
#include <thread>

#include "loopback_support.h"

namespace server::test {
namespace {

constexpr const char* kChatApp = "9a1e4b2c-3d5f-4e6a-8b7c-1d2e3f4a5b60";

class LoopbackServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new ServerProcess({}); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static unsigned short port() { return server_->port(); }
  static ServerProcess* server_;
};
ServerProcess* LoopbackServer::server_ = nullptr;

TEST_F(LoopbackServer, RoomsMatchmakingAndEventsOverRealSockets) {
  const Player alice = signUp(port(), "loopback-alice");
  const Player bob = signUp(port(), "loopback-bob");
  WsClient a(port(), "/rooms");
  WsClient b(port(), "/rooms");
  ASSERT_TRUE(a.call("Authenticate", auth(alice)).ok);
  ASSERT_TRUE(a.push("ConnectedToMaster"));
  ASSERT_TRUE(b.call("Authenticate", auth(bob)).ok);

  ASSERT_TRUE(b.call("JoinLobby").ok);
  ASSERT_TRUE(b.push("RoomListChanged"));
  ASSERT_EQ(b.call("JoinRandomRoom", {{"expected", {{"m", "QuickTwoPlayer10000"}}}}).code, "NO_MATCH_FOUND");
  const protocol::Reply created = a.call(
      "CreateRoom",
      {{"maxPlayers", 2}, {"props", {{"m", "QuickTwoPlayer10000"}, {"fp", 1}}}, {"lobbyProps", {"m", "v"}}});
  ASSERT_TRUE(created.ok) << created.message;
  const auto listed = b.push("RoomListChanged");
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->at("updated").as_array()[0].at("props"), (json::object{{"m", "QuickTwoPlayer10000"}}));

  const protocol::Reply joined = b.call("JoinRandomRoom", {{"expected", {{"m", "QuickTwoPlayer10000"}}}});
  ASSERT_TRUE(joined.ok) << joined.message;
  EXPECT_EQ(joined.body.at("actor"), 2);
  EXPECT_EQ(joined.body.at("room").at("props").at("fp"), 1);
  EXPECT_TRUE(b.push("LeftLobby"));
  const auto entered = a.push("PlayerEntered");
  ASSERT_TRUE(entered);
  EXPECT_EQ(entered->at("player").at("userId"), json::value(bob.id));

  // Events in order, the sender set by the server, none back to the sender.
  for (int i = 0; i < 100; ++i)
    b.send("RaiseEvent", {{"code", 50}, {"content", std::to_string(i % 7) + ";1"}});
  for (int i = 0; i < 100; ++i) {
    const auto ev = a.push("Event");
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->at("sender"), 2);
    EXPECT_EQ(ev->at("content"), json::value(std::to_string(i % 7) + ";1"));
  }
  ASSERT_TRUE(b.call("RaiseEvent", {{"code", 172}, {"content", 1}}).ok);
  ASSERT_TRUE(a.call("SetRoomFlags", {{"isOpen", false}, {"isVisible", false}}).ok);
  EXPECT_TRUE(b.push("RoomFlagsChanged"));

  // The master's connection closing hands the room to the other player.
  a.stream().close(websocket::close_code::normal);
  EXPECT_EQ(b.push("PlayerLeft")->at("actor"), 1);
  EXPECT_EQ(b.push("MasterClientSwitched")->at("actor"), 2);
}

// A receiver that stops reading fills its socket, so the server writes part of a batch and keeps
// the rest; what it gets once it reads again is complete and in order (below the queue's cap).
TEST_F(LoopbackServer, AReceiverThatFallsBehindGetsEveryEventInOrder) {
  const Player alice = signUp(port(), "loopback-slow-alice");
  const Player bob = signUp(port(), "loopback-slow-bob");
  WsClient a(port(), "/rooms");
  WsClient b(port(), "/rooms");
  ASSERT_TRUE(a.call("Authenticate", auth(alice)).ok);
  ASSERT_TRUE(b.call("Authenticate", auth(bob)).ok);
  ASSERT_TRUE(a.call("CreateRoom", {{"name", "slow-reader"}, {"maxPlayers", 2}}).ok);
  ASSERT_TRUE(b.call("JoinRoom", {{"name", "slow-reader"}}).ok);
  ASSERT_TRUE(a.push("PlayerEntered"));

  constexpr int kEvents = 90;  // about 720 KB: far more than an unread socket holds
  for (int i = 0; i < kEvents; ++i)
    b.send("RaiseEvent", {{"code", 51}, {"content", std::to_string(i) + std::string(8000, 'x')}});
  ASSERT_TRUE(b.call("RaiseEvent", {{"code", 172}}).ok);  // every event is relayed or queued by now
  for (int i = 0; i < kEvents; ++i) {
    const auto ev = a.push("Event");
    ASSERT_TRUE(ev) << "event " << i;
    EXPECT_EQ(ev->at("content"), json::value(std::to_string(i) + std::string(8000, 'x')));
  }
  EXPECT_EQ(a.push("Event")->at("code"), 172);
}

TEST_F(LoopbackServer, AuthenticationWantsTheBackendsTokenForThatUser) {
  const Player carol = signUp(port(), "loopback-carol");
  const Player dave = signUp(port(), "loopback-dave");
  WsClient c(port(), "/rooms");
  json::object forged = auth(carol);
  forged["Token"] = dave.token;
  EXPECT_EQ(c.call("Authenticate", forged).code, "AUTH_FAILED");
  json::object tampered = auth(carol);
  tampered["Token"] = carol.token.substr(0, carol.token.size() - 1) + (carol.token.back() == '0' ? "1" : "0");
  EXPECT_EQ(c.call("Authenticate", tampered).code, "AUTH_FAILED");
  EXPECT_EQ(c.call("Authenticate", auth(carol, kChatApp)).code, "WRONG_APP_ID");
  EXPECT_EQ(c.call("CreateRoom").code, "NOT_AUTHENTICATED");
  EXPECT_TRUE(c.call("Authenticate", auth(carol)).ok);
}

TEST_F(LoopbackServer, BadFramesAreAnsweredAndTheConnectionLives) {
  const Player erin = signUp(port(), "loopback-erin");
  WsClient e(port(), "/rooms");
  ASSERT_TRUE(e.call("Authenticate", auth(erin)).ok);
  ASSERT_TRUE(e.push("ConnectedToMaster"));
  struct Case {
    std::string frame;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"{not json", "BAD_FRAME"},
      {R"({"op":"Teleport","id":5})", "UNKNOWN_OP"},
      {R"({"op":"JoinRoom","id":5,"body":{"name":[]}})", "BAD_BODY"},
      {R"({"op":"RaiseEvent","id":5,"body":{"code":1}})", "NOT_IN_ROOM"},
      {R"({"op":"RaiseEvent","body":{"code":1,"content":")" + std::string(20000, 'x') + "\"}}",
       "FRAME_TOO_LARGE"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.code);
    e.sendRaw(tc.frame);
    auto f = e.next();
    ASSERT_TRUE(f);
    const auto* reply = std::get_if<protocol::Reply>(&*f);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->code, tc.code);
  }
  EXPECT_TRUE(e.call("JoinLobby").ok);
}

TEST_F(LoopbackServer, ChatPresenceAndPrivateMessages) {
  const Player fay = signUp(port(), "loopback-fay");
  const Player gus = signUp(port(), "loopback-gus");
  WsClient f(port(), "/chat");
  WsClient g(port(), "/chat");
  ASSERT_TRUE(f.call("Authenticate", auth(fay, kChatApp)).ok);
  ASSERT_TRUE(g.call("Authenticate", auth(gus, kChatApp)).ok);
  ASSERT_TRUE(f.call("Subscribe", {{"channels", {"invitationsChannel"}}}).ok);
  ASSERT_TRUE(f.call("AddFriends", {{"userIds", {gus.id}}}).ok);
  EXPECT_EQ(f.push("StatusUpdate")->at("status"), 0);
  ASSERT_TRUE(g.call("SetStatus", {{"status", 2}}).ok);
  EXPECT_EQ(f.push("StatusUpdate")->at("status"), 2);
  ASSERT_TRUE(
      f.call("SendPrivateMessage", {{"to", gus.id}, {"message", "INVITE_TO_PLAY_PRIVATE;Fay;500;01234567"}})
          .ok);
  const auto message = g.push("PrivateMessage");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->at("sender"), json::value(fay.id));
  g.stream().close(websocket::close_code::normal);
  EXPECT_EQ(f.push("StatusUpdate")->at("status"), 0);
}

TEST_F(LoopbackServer, BackendOverWebSocketFrames) {
  WsClient k(port(), "/backend");
  k.sendRaw(R"({"op":"LoginWithCustomID","id":3,"body":{"customId":"loopback-ws"}})");
  const protocol::Reply r = k.replyTo(3);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_TRUE(r.body.contains("sessionTicket"));
  k.sendRaw("[]");
  EXPECT_EQ(k.unsolicited()->code, "BAD_FRAME");
}

TEST_F(LoopbackServer, HttpRefusalsAreJson) {
  struct Case {
    http::verb verb;
    std::string target;
    std::string body;
    unsigned status;
    const char* code;
  };
  const std::vector<Case> cases = {
      {http::verb::post, "/backend/LoginWithCustomID", "{\"customId\":", 400, "BAD_FRAME"},
      {http::verb::post, "/backend/LoginWithCustomID", "[1]", 400, "BAD_FRAME"},
      {http::verb::get, "/backend/LoginWithCustomID", "", 405, "BAD_FRAME"},
      {http::verb::post, "/elsewhere", "{}", 404, "UNKNOWN_OP"},
      {http::verb::post, "/backend/../etc", "{}", 404, "UNKNOWN_OP"},
      {http::verb::post, "/backend/LoginWithCustomID", std::string(200 * 1024, ' '), 413, "FRAME_TOO_LARGE"},
      {http::verb::post, "/backend/NoSuchOperation", "{}", 200, "UNKNOWN_OP"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.target + " " + std::to_string(tc.status));
    const HttpAnswer a = httpRequest(port(), tc.verb, tc.target, tc.body);
    EXPECT_EQ(a.status, tc.status);
    EXPECT_EQ(a.body.at("ok"), false);
    EXPECT_EQ(a.body.at("error").at("code"), tc.code);
  }
}

// Short ping and background settings make a server of its own.
TEST(LoopbackLiveness, DeadAndBackgroundedClientsLeaveTheirRoom) {
  ServerProcess server({"--ping-interval", "0.2", "--ping-timeout", "0.6"});
  const Player hal = signUp(server.port(), "loopback-hal");
  const Player ivy = signUp(server.port(), "loopback-ivy");
  const Player jon = signUp(server.port(), "loopback-jon");
  WsClient h(server.port(), "/rooms");
  WsClient i(server.port(), "/rooms");
  WsClient j(server.port(), "/rooms");
  ASSERT_TRUE(h.call("Authenticate", auth(hal)).ok);
  ASSERT_TRUE(i.call("Authenticate", auth(ivy)).ok);
  ASSERT_TRUE(j.call("Authenticate", auth(jon)).ok);
  ASSERT_TRUE(h.call("CreateRoom", {{"name", "live"}}).ok);
  ASSERT_TRUE(i.call("JoinRoom", {{"name", "live"}}).ok);
  ASSERT_TRUE(j.call("JoinRoom", {{"name", "live"}}).ok);

  // ivy goes to the background with a short timeout: dropped with a reason, the others told.
  ASSERT_TRUE(i.call("SetBackgroundTimeout", {{"seconds", 0.1}}).ok);
  ASSERT_TRUE(i.call("SetBackground", {{"background", true}}).ok);
  EXPECT_EQ(i.awaitClose().reason, "background timeout");
  // hal stops reading, so its pings go unanswered; jon keeps reading and so answers his. Which of
  // the two leaves first depends on the machine's pace; either way jon ends up master.
  std::set<std::int64_t> left;
  std::int64_t master = 0;
  while (left.size() < 2) {
    auto f = j.next();
    ASSERT_TRUE(f) << "jon's connection ended";
    const auto* p = std::get_if<protocol::Push>(&*f);
    if (p != nullptr && p->ev == "PlayerLeft") left.insert(p->body.at("actor").as_int64());
    if (p != nullptr && p->ev == "MasterClientSwitched") master = p->body.at("actor").as_int64();
  }
  EXPECT_EQ(left, (std::set<std::int64_t>{1, 2}));
  if (master != 3) {
    const auto last = j.push("MasterClientSwitched");  // follows the master's PlayerLeft
    ASSERT_TRUE(last);
    master = last->at("actor").as_int64();
  }
  EXPECT_EQ(master, 3);
  EXPECT_FALSE(server.waitForLine("missed its pings").empty());
}

// A sweep for silent clients due at the moment a WebSocket session starts must not see the new
// session as silent since the server began: the upgrade arrives while the server is stopped, past
// its ping timeout, so that the request and the due sweep meet in one wake-up.
TEST(LoopbackLiveness, ASweepDueAsASessionStartsLeavesItAlone) {
  ServerProcess server({"--ping-interval", "0.2", "--ping-timeout", "0.4"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (int attempt = 0; attempt < 3; ++attempt) {
    asio::io_context io;
    websocket::stream<asio::ip::tcp::socket> ws(io);
    ws.next_layer().connect({asio::ip::make_address("127.0.0.1"), server.port()});
    setReadTimeout(ws.next_layer(), std::chrono::milliseconds(5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.pause();
    std::thread handshake([&] {
      boost::system::error_code ec;
      ws.handshake("127.0.0.1", "/rooms", ec);
      EXPECT_FALSE(ec) << "attempt " << attempt << ": " << ec.message();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    server.resume();
    handshake.join();
  }
  EXPECT_TRUE(server.waitForLine("missed its pings", std::chrono::seconds(0)).empty());
}

TEST(LoopbackShutdown, SigtermClosesEveryConnectionAndExitsCleanly) {
  ServerProcess server({});
  const Player kim = signUp(server.port(), "loopback-kim");
  WsClient k(server.port(), "/rooms");
  ASSERT_TRUE(k.call("Authenticate", auth(kim)).ok);
  std::thread stopper([&] { EXPECT_EQ(server.terminate(), 0); });
  const websocket::close_reason reason = k.awaitClose();
  stopper.join();
  EXPECT_EQ(reason.code, websocket::close_code::going_away);
  const auto lines = server.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("stopped"), std::string::npos);
  // The generated secret is in the data folder, readable by its owner only, and never in the log.
  EXPECT_FALSE(server.waitForLine("generated a new token secret").empty());
  const auto perms = std::filesystem::status(server.dataDir() / "server.conf").permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  std::ifstream conf(server.dataDir() / "server.conf");
  std::string text((std::istreambuf_iterator<char>(conf)), std::istreambuf_iterator<char>());
  const std::string secret = text.substr(text.find("token-secret=") + 13, 64);
  ASSERT_EQ(secret.size(), 64u);
  for (const std::string& line : lines) EXPECT_EQ(line.find(secret), std::string::npos);
}

}  // namespace
}  // namespace server::test
