// Raised events: relayed reliably and in order to every other player, never to the sender, with the
// sender's actor number set by the server.
#include "rooms_test_support.h"

namespace server::test {
namespace {

// Four signed-in players in room "r". They enter in array order, so players[i] has actor number i
// + 1.
struct Room4 {
  RoomsHarness h;
  TestClient* players[4];
  Room4() {
    const char* names[] = {"alice", "bob", "carol", "dave"};
    for (int i = 0; i < 4; ++i) {
      players[i] = &h.signIn(names[i]);
      // The first player creates the room and the others join it; with maxPlayers 4 the last one
      // fills it.
      const protocol::Reply r = i == 0 ? h.call(*players[i], "CreateRoom", {{"name", "r"}, {"maxPlayers", 4}})
                                       : h.call(*players[i], "JoinRoom", {{"name", "r"}});
      // EXPECT and not ASSERT, because googletest's fatal assertions return from the function and
      // cannot be used in a constructor.
      EXPECT_TRUE(r.ok);
    }
    // Cleared after everyone is in, since each join also sends pushes to the players already
    // there.
    for (TestClient* p : players) p->peer.frames.clear();
  }
};

TEST(RoomsEvents, RelayedToEveryOtherPlayerWithTheServerSetSender) {
  struct Case {
    const char* what;
    json::value content;
  };
  // The smallest int32 is written as a subtraction because 2147483648 does not fit an int, so
  // negating it would not give an int constant.
  const Case cases[] = {{"null", nullptr}, {"int32", 172},     {"negative", -2147483647 - 1},
                        {"text", "2;1;6"}, {"empty text", ""}, {"largest int32", 2147483647}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    Room4 room;
    const protocol::Reply r =
        room.h.call(*room.players[1], "RaiseEvent", {{"code", 51}, {"content", tc.content}});
    ASSERT_TRUE(r.ok) << r.message;
    // Bob raises the event and joined second, so the server must fill in sender 2. The request
    // itself carries no sender.
    const json::object expected{{"code", 51}, {"sender", 2}, {"content", tc.content}};
    for (int i : {0, 2, 3})
      EXPECT_EQ(room.players[i]->peer.pushes("Event"), std::vector<json::object>{expected});
    // The sender gets its reply and no copy of its own event.
    EXPECT_EQ(room.players[1]->peer.kinds(), std::vector<std::string>{"reply"});
  }
}

TEST(RoomsEvents, AbsentContentIsNull) {
  Room4 room;
  room.h.call(*room.players[0], "RaiseEvent", {{"code", 174}});
  // The key must be present with a null value; at() throws if it is missing.
  EXPECT_EQ(room.players[3]->peer.pushes("Event")[0].at("content"), nullptr);
}

TEST(RoomsEvents, BadEventsAreRefusedAndNotRelayed) {
  struct Case {
    const char* what;
    json::object body;
  };
  // Several cases sit right at a limit: 256 is one above the largest byte, and 2147483648 one
  // above the largest int32. A sender field is refused outright instead of being overwritten.
  const Case cases[] = {
      {"code above a byte", {{"code", 256}}},
      {"negative code", {{"code", -1}}},
      {"fractional code", {{"code", 1.5}}},
      {"content above int32", {{"code", 1}, {"content", 2147483648LL}}},
      {"fractional content", {{"code", 1}, {"content", 0.5}}},
      {"object content", {{"code", 1}, {"content", json::object{}}}},
      {"array content", {{"code", 1}, {"content", json::array{1}}}},
      {"forged sender", {{"code", 1}, {"sender", 3}}},
      {"missing code", {{"content", 1}}},
      {"oversized text", {{"code", 1}, {"content", std::string(9000, 'x')}}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    Room4 room;
    EXPECT_EQ(room.h.call(*room.players[0], "RaiseEvent", tc.body).code, "BAD_BODY");
    // Checks the sender too, so a refused event reaches nobody in the room.
    for (TestClient* p : room.players) EXPECT_TRUE(p->peer.pushes("Event").empty());
    EXPECT_EQ(room.h.log().count("refused"), 1u);
  }
}

TEST(RoomsEvents, ArriveInTheOrderRaised) {
  Room4 room;
  for (int i = 0; i < 200; ++i) {
    const int sender = i % 2;  // two senders interleaved
    // Sent raw with id 0, which asks for no reply, so a success leaves no frame with the sender.
    room.h.sendRaw(
        *room.players[sender],
        protocol::encodeRequest({"RaiseEvent", 0, {{"code", 50}, {"content", std::to_string(i)}}, {}}));
  }
  // Dave raises nothing himself, so he must receive the events of both senders, 200 in all.
  const auto got = room.players[3]->peer.pushes("Event");
  ASSERT_EQ(got.size(), 200u);
  for (int i = 0; i < 200; ++i) {
    // The content is the index at which the event was raised, so position and content must match.
    // Event 7, for example, comes from players[1], which is actor 2.
    EXPECT_EQ(got[i].at("content"), json::value(std::to_string(i)));
    EXPECT_EQ(got[i].at("sender"), i % 2 + 1);
  }
  // Without a request id nothing is answered on success.
  EXPECT_TRUE(room.players[0]->peer.replies().empty());
}

TEST(RoomsEvents, NoEventsBeforeJoining) {
  RoomsHarness h;
  TestClient& a = h.signIn("alice");
  EXPECT_EQ(h.call(a, "RaiseEvent", {{"code", 1}}).code, "NOT_IN_ROOM");
  h.call(a, "CreateRoom", {{"name", "r"}});
  h.call(a, "LeaveRoom");
  // Having been in a room before makes no difference: after leaving, the answer is the same as
  // before joining.
  EXPECT_EQ(h.call(a, "RaiseEvent", {{"code", 1}}).code, "NOT_IN_ROOM");
}

TEST(RoomsEvents, OnlyTheSendersRoomHearsIt) {
  RoomsHarness h;
  TestClient& a = h.signIn("alice");
  TestClient& b = h.signIn("bob");
  TestClient& c = h.signIn("carol");
  h.call(a, "CreateRoom", {{"name", "r"}});
  h.call(b, "JoinRoom", {{"name", "r"}});
  // Carol is in a room of her own, so she could receive events, but not those raised in "r".
  h.call(c, "CreateRoom", {{"name", "s"}});
  h.call(a, "RaiseEvent", {{"code", 9}});
  EXPECT_EQ(b.peer.pushes("Event").size(), 1u);
  EXPECT_TRUE(c.peer.pushes("Event").empty());
}

}  // namespace
}  // namespace server::test
