// The in-process endpoint: what SimTransport and tests use to reach the cores without a socket.
#include "rooms_test_support.h"
#include "server/in_process_endpoint.h"

namespace server::test {
namespace {

// Records what a connection delivers: the frames in order and the close reason, which stays empty
// until the connection is closed.
struct Sink : protocol::FrameSink {
  void onFrame(std::string frame) override {
    // Stored before the hook runs, so that onEach can read the new frame through frames.back().
    frames.push_back(std::move(frame));
    if (onEach) onEach();
  }
  void onClosed(std::string reason) override { closed = std::move(reason); }
  std::vector<std::string> frames;
  std::optional<std::string> closed;
  std::function<void()> onEach;
};

// Both cores and the endpoint on one timer queue, without a socket. The declaration order matters:
// the cores are built from the queue, log and backend above them, and the endpoint from the cores.
struct Services {
  TimerQueue timers;
  ServerLog log;
  FakeBackend backend;
  RoomsCore rooms{timers, backend, log, {kAppId, std::chrono::seconds(60), 3}};
  ChatCore chat{backend, log, {kChatAppId}};
  InProcessEndpoint endpoint{timers, rooms, chat, backend};

  std::string auth(const std::string& user, std::int64_t id) {
    return protocol::encodeRequest({"Authenticate",
                                    id,
                                    {{"appId", kAppId},
                                     {"gameVersion", kVersion},
                                     {"userId", user},
                                     {"username", user},
                                     {"Token", FakeBackend::tokenFor(user)}},
                                    {}});
  }
  // One microsecond is enough to run the deliveries that are already queued, while the longer
  // timeouts stay far away.
  void pass() { timers.advanceBy(std::chrono::microseconds(1)); }
  // alice creates room "r" and bob joins it; both connections, with every answer delivered.
  std::pair<std::unique_ptr<protocol::Connection>, std::unique_ptr<protocol::Connection>> alicesRoomWithBob(
      Sink& a, Sink& b) {
    auto ca = endpoint.connect("/rooms", a);
    auto cb = endpoint.connect("/rooms", b);
    ca->send(auth("alice", 1));
    cb->send(auth("bob", 1));
    ca->send(R"({"op":"CreateRoom","id":2,"body":{"name":"r"}})");
    cb->send(R"({"op":"JoinRoom","id":2,"body":{"name":"r"}})");
    // The four requests were sent without waiting, so this single pass delivers the answers to all
    // of them.
    pass();
    return {std::move(ca), std::move(cb)};
  }
};

TEST(RoomsInProcess, FramesArriveOnTheNextTimerPassNotInsideSend) {
  Services s;
  Sink sink;
  auto conn = s.endpoint.connect("/rooms", sink);
  ASSERT_TRUE(conn);
  conn->send(s.auth("alice", 1));
  // Nothing may arrive inside send, so a caller never has its sink called back while it is still
  // sending.
  EXPECT_TRUE(sink.frames.empty());
  s.pass();
  ASSERT_EQ(sink.frames.size(), 2u);
  // Compared as text, so the order of the keys is checked along with their values.
  EXPECT_EQ(sink.frames[0], R"({"re":1,"ok":true,"body":{"userId":"alice","nickname":"alice"}})");
  EXPECT_EQ(sink.frames[1], R"({"ev":"ConnectedToMaster","body":{}})");
}

TEST(RoomsInProcess, UnknownPathsGetNoConnection) {
  Services s;
  Sink sink;
  // An unknown path gives a null pointer and not an exception, so callers have to test the result.
  EXPECT_EQ(s.endpoint.connect("/admin", sink), nullptr);
  EXPECT_NE(s.endpoint.connect("/chat", sink), nullptr);
}

TEST(RoomsInProcess, BackendAnswersEveryRequestFrameOnce) {
  Services s;
  Sink sink;
  auto conn = s.endpoint.connect("/backend", sink);
  conn->send(R"({"op":"Echo","id":4,"body":{"x":1},"session":"ticket"})");
  conn->send(R"({"op":"Nope","id":5})");
  conn->send("not json");
  s.pass();
  ASSERT_EQ(sink.frames.size(), 3u);
  EXPECT_EQ(sink.frames[0], R"({"re":4,"ok":true,"body":{"body":{"x":1},"session":"ticket"}})");
  EXPECT_EQ(
      sink.frames[1],
      R"({"re":5,"ok":false,"error":{"code":"UNKNOWN_OP","message":"no such backend operation"}})");
  // This frame is not valid JSON and has no usable id, but it is answered too; just the error code
  // is looked for.
  EXPECT_NE(sink.frames[2].find("BAD_FRAME"), std::string::npos);
}

TEST(RoomsInProcess, ClosingTheConnectionLeavesTheRoom) {
  Services s;
  Sink a, b;
  auto [ca, cb] = s.alicesRoomWithBob(a, b);
  // Destroying the connection object is how a client hangs up; there is no separate close call
  // here.
  ca.reset();
  s.pass();
  // Alice created the room and was its master, so the handover to bob is the last thing he hears.
  EXPECT_NE(b.frames.back().find("MasterClientSwitched"), std::string::npos);
  EXPECT_EQ(s.rooms.connectionCount(), 1u);
}

TEST(RoomsInProcess, ASinkMayActAndEvenDropItsConnectionWhileReceiving) {
  Services s;
  Sink a, b;
  auto [ca, cb] = s.alicesRoomWithBob(a, b);
  // bob answers every event by raising one back, and drops out on the third.
  int seen = 0;
  b.onEach = [&] {
    // The hook runs for each frame, including replies and other pushes; just relayed events count.
    if (b.frames.back().find("\"ev\":\"Event\"") == std::string::npos) return;
    // Returns straight after dropping the connection, because the send below would use the pointer
    // that was just reset.
    if (++seen == 3) return cb.reset();
    cb->send(R"({"op":"RaiseEvent","body":{"code":7}})");
  };
  for (int i = 0; i < 5; ++i) ca->send(R"({"op":"RaiseEvent","body":{"code":1}})");
  s.pass();
  // Bob's echoes are raised while the first pass is delivering; the second pass makes sure that
  // they and his departure have reached alice.
  s.pass();
  EXPECT_EQ(seen, 3);
  std::size_t echoes = 0;
  for (const std::string& f : a.frames) echoes += f.find("\"code\":7") != std::string::npos ? 1 : 0;
  // Alice raises five events. Bob echoes the first and second, drops out on the third, and does
  // not receive the remaining two, which gives seen = 3 and two echoes.
  EXPECT_EQ(echoes, 2u);
  EXPECT_NE(a.frames.back().find("PlayerLeft"), std::string::npos);
}

TEST(RoomsInProcess, AnAnswerQueuedWhileItsClientReceivesWaitsForTheNextPass) {
  Services s;
  Sink a;
  auto ca = s.endpoint.connect("/rooms", a);
  ca->send(s.auth("alice", 1));
  s.pass();
  // alice sends her next request from inside the receipt of each answer; its answer goes to the
  // queue being delivered, and each pass brings exactly one, in order.
  const auto request = [](int id) {
    return R"({"op":"SetBackgroundTimeout","id":)" + std::to_string(id) + R"(,"body":{"seconds":60}})";
  };
  // Request 2 is sent by hand below, so the hook goes on from 3 and stops after 6.
  int next = 3;
  a.onEach = [&] {
    if (next <= 6) ca->send(request(next++));
  };
  ca->send(request(2));
  for (int id = 2; id <= 6; ++id) {
    s.pass();
    // Signing in left two frames, and each pass adds one: after the answer to id 2 there are 3,
    // after id 6 there are 7.
    ASSERT_EQ(a.frames.size(), static_cast<std::size_t>(id + 1));
    EXPECT_EQ(a.frames.back(), R"({"re":)" + std::to_string(id) + R"(,"ok":true,"body":{}})");
  }
  // One more pass with nothing queued must not deliver anything twice.
  s.pass();
  EXPECT_EQ(a.frames.size(), 7u);
}

TEST(RoomsInProcess, AServerSideCloseArrivesAfterThePendingFrames) {
  Services s;
  Sink a;
  auto ca = s.endpoint.connect("/rooms", a);
  ca->send(s.auth("alice", 1));
  ca->send(R"({"op":"SetBackgroundTimeout","id":2,"body":{"seconds":0}})");
  ca->send(R"({"op":"SetBackground","id":3,"body":{"background":true}})");
  s.pass();  // replies delivered; the drop runs in this pass too
  s.pass();
  // Two frames from signing in and the replies to the two requests. The zero timeout closes the
  // connection, but must not swallow these.
  EXPECT_EQ(a.frames.size(), 4u);
  EXPECT_EQ(a.closed, "background timeout");
  ca.reset();
  EXPECT_EQ(s.rooms.connectionCount(), 0u);
}

}  // namespace
}  // namespace server::test
