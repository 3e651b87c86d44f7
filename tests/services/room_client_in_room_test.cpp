// The room client inside a room against the real rooms core: players and master client, events,
// properties, background timeouts and lost connections, with per-phone latency.
#include <gtest/gtest.h>

#include "recorders.h"
#include "sim/sim_steps.h"

namespace services::test {
namespace {

// Three phones in one room of four, with different latencies; the first created it.
struct Table {
  // Connects each phone before its recorder is added, so the recorders miss the connection and
  // lobby notifications. The first phone creates the room before the others join one after the
  // other, which fixes the player order the tests rely on: index 0 is the master client and index
  // 1 is next in line.
  explicit Table(sim::SimWorld& world) : world(world) {
    const double latencies[] = {0.03, 0.08, 0.15};
    const char* names[] = {"ann", "bob", "cid"};
    for (int i = 0; i < 3; ++i) {
      phones.push_back(&world.addPhone(names[i], latencies[i]));
      accounts.push_back(sim::connectToLobby(world, *phones[i], std::string("guest-") + names[i]));
      phones[i]->rooms.addListener(heard[i]);
    }
    RoomOptions options;
    options.maxPlayers = 4;
    EXPECT_TRUE(sim::createRoom(world, *phones[0], "table", options).succeeded());
    for (int i = 1; i < 3; ++i) EXPECT_TRUE(sim::joinRoom(world, *phones[i], "table").succeeded());
    // Gives the join notifications time to reach the slowest phone before the names are cleared.
    // Without the wait a late PlayerEntered would show up in the tests that compare `seen`
    // exactly.
    world.run(1.0);
    for (RoomRecorder& r : heard) r.seen.clear();
  }
  RoomClient& rooms(int i) { return phones[i]->rooms; }

  sim::SimWorld& world;
  std::vector<sim::Phone*> phones;
  std::vector<sim::Account> accounts;
  // A fixed array, so the recorders keep the addresses under which they were registered.
  RoomRecorder heard[3];
};

TEST(RoomClientPlayers, EveryoneSeesTheSamePlayersWithActorNumbersAndTheEarliestAsMaster) {
  sim::SimWorld world;
  Table t(world);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const RoomInfo& room = *t.rooms(i).currentRoom();
    // ASSERT and not EXPECT, because the lines below index three players.
    ASSERT_EQ(room.playerCount(), 3);
    // The players are listed in the order they joined, on each phone, and the nickname is the
    // account's id and not the short name given to the phone.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(room.players[k].nickname, t.accounts[k].id);
    EXPECT_EQ(room.masterActor, room.players[0].actor);
    EXPECT_EQ(t.rooms(i).isMasterClient(), i == 0);
    EXPECT_EQ(t.rooms(i).otherPlayers().size(), 2u);
    EXPECT_EQ(t.rooms(i).localPlayer()->userId, t.accounts[i].id);
  }
}

TEST(RoomClientPlayers, TheMastersLeaveSwitchesMasterToTheEarliestRemainingPlayer) {
  sim::SimWorld world;
  Table t(world);
  Done left;
  t.rooms(0).leaveRoom(true, left.ok(), left.err());
  world.run(1.0);
  EXPECT_TRUE(left.succeeded);
  for (int i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The comparison fixes the order too: the leave is announced first and the new master after
    // it, each exactly once.
    EXPECT_EQ(t.heard[i].seen, (std::vector<std::string>{"PlayerLeft:" + t.accounts[0].id,
                                                         "MasterClientSwitched:" + t.accounts[1].id}));
    EXPECT_EQ(t.rooms(i).currentRoom()->playerCount(), 2);
    EXPECT_EQ(t.rooms(i).isMasterClient(), i == 1);
  }
}

TEST(RoomClientPlayers, ANewcomerIsAnnouncedToThoseAlreadyInTheRoom) {
  sim::SimWorld world;
  Table t(world);
  sim::Phone& dan = world.addPhone("dan", 0.01);
  const sim::Account d = sim::connectToLobby(world, dan, "guest-dan");
  ASSERT_TRUE(sim::joinRoom(world, dan, "table").succeeded());
  world.run(1.0);
  // The newcomer causes this one notification and no change of master, since the earliest player
  // is still there.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t.heard[i].seen, (std::vector<std::string>{"PlayerEntered:" + d.id}));
  EXPECT_EQ(dan.rooms.currentRoom()->playerCount(), 4);
  // The room is full by now, with four of four, but this phone never connected, so the call fails
  // for that reason before the room's state counts.
  EXPECT_EQ(sim::joinRoom(world, world.addPhone("eve"), "table").code(), "NOT_CONNECTED");
}

TEST(RoomClientEvents, EventsReachEveryOtherPlayerInOrderWithTheSendersActorNeverTheSender) {
  sim::SimWorld world;
  Table t(world);
  // The contents cover the edges: none at all, an empty text, which must stay distinct from none,
  // and both ends of the 32-bit range. The codes include 0 and 255, the limits of the byte that
  // carries them. The smallest integer is written as a subtraction because 2147483648 does not fit
  // a 32-bit int.
  const std::vector<std::pair<int, EventContent>> sent = {
      {171, std::monostate{}},      {179, std::int32_t{7}},
      {180, std::string("1;3;20")}, {181, std::int32_t{-2147483647 - 1}},
      {182, std::string("")},       {0, std::int32_t{2147483647}},
      {255, std::string("last")}};
  // Sized once before the loop, so no element moves while its answer is outstanding.
  std::vector<Done> answers(sent.size());
  for (std::size_t k = 0; k < sent.size(); ++k) {
    // All seven events are raised before the world runs, so they are under way together and the
    // order is put to the test.
    t.rooms(1).raiseEvent(static_cast<std::uint8_t>(sent[k].first), sent[k].second, answers[k].ok(),
                          answers[k].err());
  }
  world.run(2.0);
  // Actor numbers are given by the service, so the expected sender is read from the client and not
  // assumed.
  const int bobActor = t.rooms(1).localPlayer()->actor;
  std::vector<ReceivedEvent> expected;
  for (const auto& [code, content] : sent) expected.push_back({code, content, bobActor});
  EXPECT_EQ(t.heard[0].events, expected);
  EXPECT_EQ(t.heard[2].events, expected);
  EXPECT_TRUE(t.heard[1].events.empty());
  for (const Done& a : answers) EXPECT_TRUE(a.succeeded);
}

TEST(RoomClientEvents, ARemovedListenerHearsNoMoreEvents) {
  sim::SimWorld world;
  Table t(world);
  t.rooms(0).removeListener(t.heard[0]);
  t.rooms(1).raiseEvent(174, std::monostate{}, {}, {});
  world.run(1.0);
  EXPECT_TRUE(t.heard[0].events.empty());
  // The third phone is the control: it shows that the event was delivered, so the silence of the
  // first comes from the removal.
  EXPECT_EQ(t.heard[2].events.size(), 1u);
}

// The phone is connected and in the lobby, so the refusal is about the room and not about the
// connection.
TEST(RoomClientEvents, EventsOutsideARoomAreRefused) {
  sim::SimWorld world;
  sim::Phone& phone = world.addPhone("ann");
  sim::connectToLobby(world, phone, "guest-ann");
  Done raised;
  phone.rooms.raiseEvent(171, std::monostate{}, raised.ok(), raised.err());
  world.run(0.5);
  EXPECT_EQ(raised.code(), "NOT_IN_ROOM");
}

TEST(RoomClientProperties, ChangesReachEveryPlayerTheSetterIncluded) {
  sim::SimWorld world;
  Table t(world);
  Done set;
  t.rooms(2).setRoomProperties({{"bt", std::string("4;5;6")}, {"fp", std::int64_t{3}}}, set.ok(), set.err());
  world.run(1.0);
  EXPECT_TRUE(set.succeeded);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Two properties changed in one call give one notification, also on the phone that set them.
    EXPECT_EQ(t.heard[i].seen, (std::vector<std::string>{"RoomPropertiesChanged"}));
    EXPECT_EQ(t.rooms(i).currentRoom()->props.at("bt"), PropertyValue(std::string("4;5;6")));
  }
  Done removed;
  // A property set to no value is removed. The key must vanish from each copy of the room, not
  // remain with an empty value.
  t.rooms(0).setRoomProperties({{"bt", std::monostate{}}}, removed.ok(), removed.err());
  world.run(1.0);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(t.rooms(i).currentRoom()->props.contains("bt"));
}

TEST(RoomClientProperties, FlagChangesAreSeenByTheOthers) {
  sim::SimWorld world;
  Table t(world);
  // No callbacks are passed, so the result is read from the room each phone holds, the setter's
  // included.
  t.rooms(0).setRoomFlags(false, false, {}, {});
  world.run(1.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(t.rooms(i).currentRoom()->isOpen);
    EXPECT_FALSE(t.rooms(i).currentRoom()->isVisible);
  }
}

TEST(RoomClientBackground, TheServiceKeepsABackgroundClientForItsTimeoutOnly) {
  struct Case {
    const char* what;
    double timeout;
    double away;  // seconds in the background before coming back
    bool dropped;
  };
  // The client is dropped when its absence outlasts the timeout: 5 seconds against 0.2 drops it, 5
  // against 300 does not, and neither does 0.05 against 0.2.
  const Case cases[] = {
      {"short timeout, long absence", 0.2, 5.0, true},
      {"long timeout, long absence", 300.0, 5.0, false},
      {"short timeout, back in time", 0.2, 0.05, false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    sim::SimWorld world;
    Table t(world);
    // Set before connecting elsewhere; here it changes a connected client's timeout.
    t.rooms(1).setBackgroundTimeout(tc.timeout, {}, {});
    // Lets the new timeout take effect before the phone goes into the background; otherwise the
    // absence could be measured against the earlier value.
    world.run(0.5);
    t.rooms(1).setBackground(true, {}, {});
    world.run(tc.away);
    // A client already dropped has no connection to return on, so the return is announced only by
    // one that survived.
    if (t.rooms(1).isConnected()) t.rooms(1).setBackground(false, {}, {});
    world.run(2.0);
    EXPECT_EQ(t.rooms(1).isConnected(), !tc.dropped);
    // The drop must look the same from both sides: the others hear a leave, and the client itself
    // hears the cause.
    EXPECT_EQ(t.heard[0].saw("PlayerLeft:" + t.accounts[1].id), tc.dropped);
    EXPECT_EQ(t.heard[1].saw("Disconnected:background timeout"), tc.dropped);
  }
}

TEST(RoomClientBackground, ATimeoutSetBeforeConnectingIsAppliedOnConnection) {
  sim::SimWorld world;
  Table t(world);
  sim::Phone& dan = world.addPhone("dan", 0.02);
  Done early;
  dan.rooms.setBackgroundTimeout(0.2, early.ok(), early.err());
  world.run(0.1);
  // There is no connection yet, and still the call succeeds: the client keeps the value and
  // applies it when it connects.
  EXPECT_TRUE(early.succeeded);
  sim::connectToLobby(world, dan, "guest-dan");
  ASSERT_TRUE(sim::joinRoom(world, dan, "table").succeeded());
  dan.rooms.setBackground(true, {}, {});
  world.run(3.0);
  EXPECT_FALSE(dan.rooms.isConnected());
  // The newcomer made it four; three shows that the service removed it after its 0.2 seconds.
  EXPECT_EQ(t.rooms(0).currentRoom()->playerCount(), 3);
}

TEST(RoomClientConnectionLoss, ALostConnectionFailsPendingCallsOnceAndTheOthersSeeALeave) {
  sim::SimWorld world;
  Table t(world);
  Done pendingEvent;
  t.rooms(1).raiseEvent(180, std::string("x"), pendingEvent.ok(), pendingEvent.err());
  // The link goes down before the world runs, so the event is certain to be unanswered at that
  // moment.
  t.phones[1]->roomsLink.dropConnection("link lost");
  world.run(2.0);
  EXPECT_EQ(pendingEvent.calls, 1);
  EXPECT_EQ(pendingEvent.code(), "DISCONNECTED");
  EXPECT_FALSE(t.rooms(1).isConnected());
  EXPECT_EQ(t.rooms(1).currentRoom(), nullptr);
  // The client whose link was lost hears of the disconnection alone. It gets no LeftRoom, although
  // its room is gone.
  EXPECT_EQ(t.heard[1].seen, (std::vector<std::string>{"Disconnected:link lost"}));
  EXPECT_TRUE(t.heard[0].saw("PlayerLeft:" + t.accounts[1].id));
  // Calls after the loss fail at once; reconnecting is the caller's decision.
  Done after;
  t.rooms(1).joinLobby(after.ok(), after.err());
  world.run(0.5);
  EXPECT_EQ(after.code(), "NOT_CONNECTED");
}

TEST(RoomClientConnectionLoss, DisconnectingFailsPendingCallsAndReports) {
  sim::SimWorld world;
  Table t(world);
  Done pending;
  t.rooms(2).setRoomProperties({{"k", std::string("v")}}, pending.ok(), pending.err());
  t.rooms(2).disconnect();
  // As with the channel's own close, the pending call is not answered inside disconnect() but when
  // the world runs on.
  EXPECT_EQ(pending.calls, 0);
  world.run(1.0);
  EXPECT_EQ(pending.calls, 1);
  EXPECT_EQ(pending.code(), "DISCONNECTED");
  // Listeners are told even when the client itself disconnected, unlike the close handler of the
  // request channel, which stays silent in that case.
  EXPECT_EQ(t.heard[2].seen, (std::vector<std::string>{"Disconnected:disconnected by the client"}));
  EXPECT_TRUE(t.heard[0].saw("PlayerLeft:" + t.accounts[2].id));
}

TEST(RoomClientFaults, DuplicatedAndMalformedServerFramesAreIgnored) {
  sim::SimWorld world;
  Table t(world);
  const std::string event = R"({"ev":"Event","body":{"code":180,"sender":2,"content":"a"}})";
  const std::vector<std::string> junk = {
      "not json",
      R"({"re":1,"ok":true,"body":{}})",                               // reply to nothing pending
      R"({"ev":"Event","body":{"code":999,"sender":2,"content":1}})",  // code out of range
      R"({"ev":"Event","body":{"code":180,"sender":2,"content":[1]}})",
      R"({"ev":"PlayerLeft","body":{"actor":"two"}})",
      R"({"ev":"NoSuchPush","body":{}})",
      R"({"re":0,"ok":false,"error":{"code":"BAD_FRAME","message":"x"}})",
      R"([1,2,3])",
  };
  // All the frames are queued before the world runs, so the two good events come after the junk
  // and show that none of it broke the connection.
  for (const std::string& frame : junk) t.phones[0]->roomsLink.injectFrame(frame);
  t.phones[0]->roomsLink.injectFrame(event);
  t.phones[0]->roomsLink.injectFrame(event);
  world.run(1.0);
  EXPECT_EQ(t.heard[0].events.size(), 2u);  // the duplicate is a second, well-formed event
  // The malformed PlayerLeft would have appeared here, and also have lowered the player count
  // checked next.
  EXPECT_TRUE(t.heard[0].seen.empty());
  EXPECT_EQ(t.rooms(0).currentRoom()->playerCount(), 3);
  EXPECT_TRUE(t.phones[0]->log().contains("ignored"));
  Done still;
  // A full round trip afterwards shows that the link still works in both directions.
  t.rooms(0).raiseEvent(171, std::monostate{}, still.ok(), still.err());
  world.run(1.0);
  EXPECT_TRUE(still.succeeded);
}

TEST(RoomClientFaults, AReplyOfTheWrongShapeFailsTheCallAndTheRealReplyIsThenIgnored) {
  sim::SimWorld world;
  // The high latency leaves time for the injected reply to arrive ahead of the real one.
  sim::Phone& phone = world.addPhone("ann", 0.2);
  sim::connectToLobby(world, phone, "guest-ann");
  Outcome<RoomInfo> created;
  phone.rooms.createRoom("r", {}, created.ok(), created.err());
  // The client's requests so far: Authenticate (1), JoinLobby (2), CreateRoom (3).
  phone.roomsLink.injectFrame(R"({"re":3,"ok":true,"body":{"room":{}}})");
  world.run(2.0);
  // The real reply arrives within these two seconds and finds its request already answered, so the
  // count stays at one and no room appears.
  EXPECT_EQ(created.calls, 1);
  EXPECT_EQ(created.code(), "BAD_REPLY");
  EXPECT_EQ(phone.rooms.currentRoom(), nullptr);
}

// The game's road through the room service, with the link lost after step n for n = 0, 1, 2 ...
// until the road completes: every call on it gets exactly one answer, whichever step breaks.
TEST(RoomClientFaults, LosingTheLinkAtAnyStepAnswersEveryCallOnce) {
  // The road has seven steps, so the rounds 0 to 6 each lose the link at one of them. In round 7
  // nothing is dropped, every step must succeed, and the loop ends. A step added to the road
  // extends the rounds by itself.
  for (int failAt = 0;; ++failAt) {
    SCOPED_TRACE(failAt);
    sim::SimWorld world;
    sim::Phone& phone = world.addPhone("ann", 0.05);
    const sim::Account ann = sim::signInGuest(world, phone, "guest-ann");
    RoomClient& rooms = phone.rooms;
    std::vector<std::function<void(Done&)>> road = {
        [&](Done& d) { rooms.connect(sim::authFor(ann), sim::kGameVersion, ann.id, d.ok(), d.err()); },
        [&](Done& d) { rooms.joinLobby(d.ok(), d.err()); },
        [&](Done& d) {
          // Success brings a RoomInfo here, while Done's callback takes nothing, so a small lambda
          // adapts one to the other.
          rooms.createRoom(
              "", {}, [&d](const RoomInfo&) { d.ok()(); }, d.err());
        },
        [&](Done& d) {
          rooms.setRoomProperties({{"fp", std::int64_t{0}}}, d.ok(), d.err());
        },
        [&](Done& d) { rooms.raiseEvent(179, std::monostate{}, d.ok(), d.err()); },
        [&](Done& d) { rooms.setRoomFlags(false, false, d.ok(), d.err()); },
        [&](Done& d) { rooms.leaveRoom(true, d.ok(), d.err()); },
    };
    std::vector<Done> answers(road.size());
    bool dropped = false;
    for (std::size_t step = 0; step < road.size(); ++step) {
      road[step](answers[step]);
      // The link is cut right after the call and before the world runs, so the call of this step
      // is pending when it breaks.
      if (static_cast<int>(step) == failAt) {
        phone.roomsLink.dropConnection("lost at step " + std::to_string(step));
        dropped = true;
      }
      world.run(0.5);
    }
    world.run(1.0);
    for (std::size_t step = 0; step < road.size(); ++step) {
      SCOPED_TRACE(step);
      EXPECT_EQ(answers[step].calls, 1);
      if (!dropped) {
        EXPECT_TRUE(answers[step].succeeded);
      } else if (static_cast<int>(step) > failAt) {
        // Steps after the break must fail with this code. For the step that was cut off only the
        // single answer is checked.
        EXPECT_EQ(answers[step].code(), "NOT_CONNECTED");
      }
    }
    if (!dropped) break;
  }
}

}  // namespace
}  // namespace services::test
