// Leaving without asking: background timeouts and closed connections; and bad frames, which are
// answered, logged once and change nothing.
#include "rooms_test_support.h"

namespace server::test {
namespace {

// Alice and bob together in room "r". The harness is declared first because the initialisers of
// both references call it, and members are initialised in declaration order.
struct TwoInRoom {
  RoomsHarness h;
  TestClient& a = h.signIn("alice");
  TestClient& b = h.signIn("bob");
  TwoInRoom() {
    // Alice creates the room, which makes her actor 1 and the master client; bob becomes actor 2.
    h.call(a, "CreateRoom", {{"name", "r"}});
    h.call(b, "JoinRoom", {{"name", "r"}});
    // Drops the sign-in and join traffic, so the tests see just what happens afterwards.
    a.peer.frames.clear();
    b.peer.frames.clear();
  }
};

TEST(RoomsDisconnect, BackgroundTimeoutDropsTheClientAsALeave) {
  TwoInRoom t;
  t.h.call(t.a, "SetBackgroundTimeout", {{"seconds", 0.2}});
  t.h.call(t.a, "SetBackground", {{"background", true}});
  // Stops just short of the 0.2 second limit; the next step brings the total to 0.21 and passes
  // it.
  t.h.timers().advanceBy(seconds(0.19));
  EXPECT_FALSE(t.a.peer.closedWith);
  t.h.timers().advanceBy(seconds(0.02));
  EXPECT_EQ(t.a.peer.closedWith, "background timeout");
  // Alice was the master client, so bob hears of her leaving first and then of the new master.
  EXPECT_EQ(t.b.peer.kinds(), (std::vector<std::string>{"PlayerLeft", "MasterClientSwitched"}));
  // Frames after the drop are ignored until the transport detaches.
  const std::size_t before = t.a.peer.frames.size();
  t.h.call(t.a, "JoinLobby");
  EXPECT_EQ(t.a.peer.frames.size(), before);
  t.h.disconnect(t.a);
  // The count is still one: the timeout has already taken alice out of the room, and the later
  // disconnect must not announce her a second time.
  EXPECT_EQ(t.b.peer.pushes("PlayerLeft").size(), 1u);
}

TEST(RoomsDisconnect, ForegroundInTimeKeepsTheConnection) {
  TwoInRoom t;
  t.h.call(t.a, "SetBackgroundTimeout", {{"seconds", 300}});
  t.h.call(t.a, "SetBackground", {{"background", true}});
  t.h.timers().advanceBy(seconds(299));
  // Returning after 299 of the 300 seconds must cancel the pending drop, so the 1000 seconds that
  // follow have no effect.
  t.h.call(t.a, "SetBackground", {{"background", false}});
  t.h.timers().advanceBy(seconds(1000));
  EXPECT_FALSE(t.a.peer.closedWith);
  EXPECT_TRUE(t.b.peer.frames.empty());
}

TEST(RoomsDisconnect, ShorterTimeoutWhileInBackgroundCountsFromTheStart) {
  TwoInRoom t;
  t.h.call(t.a, "SetBackgroundTimeout", {{"seconds", 300}});
  t.h.call(t.a, "SetBackground", {{"background", true}});
  t.h.timers().advanceBy(seconds(10));
  t.h.call(t.a, "SetBackgroundTimeout", {{"seconds", 0.2}});
  // Ten seconds in the background already exceed the new 0.2 second limit, so the smallest step is
  // enough. If the count restarted at the change, alice would still be connected here.
  t.h.timers().advanceBy(seconds(0.001));
  EXPECT_EQ(t.a.peer.closedWith, "background timeout");
}

TEST(RoomsDisconnect, DefaultTimeoutAppliesUntilTheClientSetsOne) {
  TwoInRoom t;
  t.h.call(t.a, "SetBackground", {{"background", true}});
  // No timeout was set by the client. It survives 59 seconds and is gone at 60, which pins the
  // default between the two.
  t.h.timers().advanceBy(seconds(59));
  EXPECT_FALSE(t.a.peer.closedWith);
  t.h.timers().advanceBy(seconds(1));
  EXPECT_TRUE(t.a.peer.closedWith);
}

TEST(RoomsDisconnect, AClosedConnectionLeavesItsRoomAndTheOthersAreTold) {
  TwoInRoom t;
  // A third client in the lobby, outside the room, observes how the room list changes.
  TestClient& viewer = t.h.signIn("viewer");
  t.h.call(viewer, "JoinLobby");
  t.h.disconnect(t.a);
  EXPECT_EQ(t.b.peer.pushes("PlayerLeft"), (std::vector<json::object>{{{"actor", 1}, {"userId", "alice"}}}));
  EXPECT_EQ(t.b.peer.pushes("MasterClientSwitched")[0].at("actor"), 2);
  t.h.disconnect(t.b);
  // A room does not outlive its last player.
  EXPECT_EQ(t.h.core().roomCount(), 0u);
  const auto changes = viewer.peer.pushes("RoomListChanged");
  EXPECT_EQ(changes.back().at("removed"), (json::array{"r"}));
  // Just the viewer is left.
  EXPECT_EQ(t.h.core().connectionCount(), 1u);
}

TEST(RoomsDisconnect, BadFramesAreAnsweredLoggedOnceAndChangeNothing) {
  struct Case {
    const char* what;
    std::string frame;
    const char* code;
    // The request id the reply must refer to. It is 0 when the frame is refused as a whole, even
    // if an id could be read from it, and the sent id 3 once the envelope is accepted.
    std::int64_t re;
  };
  const std::vector<Case> cases = {
      {"not JSON", "{\"op\":", "BAD_FRAME", 0},
      {"JSON array", "[1,2]", "BAD_FRAME", 0},
      {"invalid UTF-8", "{\"op\":\"JoinRoom\",\"id\":3,\"body\":{\"name\":\"\xff\"}}", "BAD_FRAME", 0},
      {"op of wrong type", "{\"op\":5,\"id\":3}", "BAD_FRAME", 0},
      {"negative id", "{\"op\":\"JoinLobby\",\"id\":-3}", "BAD_FRAME", 0},
      {"body not an object", "{\"op\":\"JoinLobby\",\"id\":3,\"body\":[]}", "BAD_FRAME", 0},
      {"extra envelope field", "{\"op\":\"JoinLobby\",\"id\":3,\"sender\":1}", "BAD_FRAME", 0},
      {"unknown op", "{\"op\":\"DeleteAllRooms\",\"id\":3}", "UNKNOWN_OP", 3},
      {"chat op on rooms", "{\"op\":\"SetStatus\",\"id\":3,\"body\":{\"status\":2}}", "UNKNOWN_OP", 3},
      {"wrong field type", "{\"op\":\"JoinRoom\",\"id\":3,\"body\":{\"name\":7}}", "BAD_BODY", 3},
      {"name too long", "{\"op\":\"JoinRoom\",\"id\":3,\"body\":{\"name\":\"" + std::string(65, 'n') + "\"}}",
       "BAD_BODY", 3},
      {"oversized",
       "{\"op\":\"RaiseEvent\",\"id\":3,\"body\":{\"code\":1,\"content\":\"" + std::string(17000, 'x') +
           "\"}}",
       "FRAME_TOO_LARGE", 0},
      {"deeply nested", std::string(100, '[') + std::string(100, ']'), "BAD_FRAME", 0},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    // A fresh room for each case, so that the counts below start from zero.
    TwoInRoom t;
    t.h.sendRaw(t.a, tc.frame);
    const auto replies = t.a.peer.replies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_FALSE(replies[0].ok);
    EXPECT_EQ(replies[0].code, tc.code) << replies[0].message;
    EXPECT_EQ(replies[0].re, tc.re);
    EXPECT_EQ(t.h.log().count("refused"), 1u);
    EXPECT_TRUE(t.b.peer.frames.empty());
    EXPECT_EQ(t.h.call(t.b, "RaiseEvent", {{"code", 1}}).ok, true);  // the room still stands
    // Bob's event reaches alice, which shows that her bad frame cost her neither the connection
    // nor her place in the room.
    EXPECT_EQ(t.a.peer.pushes("Event").size(), 1u);
  }
}

TEST(RoomsDisconnect, OversizedFramesFromTheTransportAreAnswered) {
  TwoInRoom t;
  // No frame is handed over here, just the number 1 << 20 = 1048576; the client must still get an
  // ordinary error reply.
  t.h.core().receiveOversized(*t.a.slot, 1 << 20);
  const auto replies = t.a.peer.replies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].code, "FRAME_TOO_LARGE");
  EXPECT_EQ(t.h.log().count("FRAME_TOO_LARGE"), 1u);
}

}  // namespace
}  // namespace server::test
