// The room client against the real rooms core: connection, lobby, matchmaking and room entry.
#include <gtest/gtest.h>

#include "recorders.h"
#include "sim/sim_steps.h"

namespace services::test {
namespace {

// `lobbyProps` chooses which properties the room list shows. "v" is named there but never set, so
// the list shows "m" alone; "bt" and "fp" are visible to those who are in the room.
RoomOptions randomTable(const std::string& matchKey, int maxPlayers) {
  RoomOptions o;
  o.maxPlayers = maxPlayers;
  o.props = {{"m", matchKey}, {"bt", std::string("1;2;3")}, {"fp", std::int64_t{1}}};
  o.lobbyProps = {"m", "v"};
  return o;
}

TEST(RoomClientConnection, ArrivesAtMasterWithoutJoiningTheLobby) {
  sim::SimWorld world;
  sim::Phone& phone = world.addPhone("ann", 0.05);
  RoomRecorder heard;
  phone.rooms.addListener(heard);
  const sim::Account ann = sim::signInGuest(world, phone, "guest-ann");
  Done connected;
  phone.rooms.connect(sim::authFor(ann), sim::kGameVersion, ann.id, connected.ok(), connected.err());
  world.run(1.0);
  EXPECT_TRUE(connected.succeeded);
  EXPECT_EQ(connected.calls, 1);
  EXPECT_TRUE(phone.rooms.isConnected());
  EXPECT_EQ(phone.rooms.nickname(), ann.id);
  // Exactly one notification: reaching the master does not bring JoinedLobby with it. The lobby
  // takes a call of its own, which follows below.
  EXPECT_EQ(heard.seen, (std::vector<std::string>{"ConnectedToMaster"}));
  EXPECT_FALSE(phone.rooms.inLobby());

  Done lobby;
  phone.rooms.joinLobby(lobby.ok(), lobby.err());
  world.run(1.0);
  EXPECT_TRUE(lobby.succeeded);
  EXPECT_TRUE(phone.rooms.inLobby());
  EXPECT_TRUE(heard.saw("JoinedLobby"));
}

TEST(RoomClientConnection, RefusedAuthenticationsAnswerWithTheirCode) {
  struct Case {
    const char* what;
    std::function<void(CustomAuth&, RoomSettings&)> spoil;
    const char* code;
  };
  // Each case spoils one thing in an otherwise valid login. The third keeps the genuine token but
  // claims another user id, so a token must be checked against the user it was issued to. The last
  // changes the settings and not the login, and gets a code of its own.
  const std::vector<Case> cases = {
      {"forged token", [](CustomAuth& a, RoomSettings&) { a.token = "9999999999.forged"; }, "AUTH_FAILED"},
      {"username of another user", [](CustomAuth& a, RoomSettings&) { a.username = "someone-else"; },
       "AUTH_FAILED"},
      {"token of another user", [](CustomAuth& a, RoomSettings&) { a.userId = "0123456789abcdef"; },
       "AUTH_FAILED"},
      {"other application id", [](CustomAuth&, RoomSettings& s) { s.appId = "other-app"; }, "WRONG_APP_ID"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    sim::SimWorld world;
    sim::Phone& phone = world.addPhone("ann", 0.02);
    RoomRecorder heard;
    phone.rooms.addListener(heard);
    const sim::Account ann = sim::signInGuest(world, phone, "guest-ann");
    CustomAuth auth = sim::authFor(ann);
    // Works on a copy, which has to be set again before connect() for the changed application id
    // to be used.
    RoomSettings settings = phone.rooms.settings();
    tc.spoil(auth, settings);
    phone.rooms.setSettings(settings);
    Done connected;
    phone.rooms.connect(auth, sim::kGameVersion, ann.id, connected.ok(), connected.err());
    world.run(1.0);
    EXPECT_EQ(connected.calls, 1);
    EXPECT_EQ(connected.code(), tc.code);
    EXPECT_FALSE(phone.rooms.isConnected());
    // A refused login is told to the caller alone. Listeners hear neither a connection nor a
    // disconnection.
    EXPECT_TRUE(heard.seen.empty());
  }
}

TEST(RoomClientConnection, TheTokenNeverReachesTheLog) {
  sim::SimWorld world;
  sim::Phone& phone = world.addPhone("ann");
  const sim::Account ann = sim::connectToLobby(world, phone, "guest-ann");
  // Writes the token on purpose, so the check does not depend on whether other code happens to log
  // it: the log itself has to keep it out.
  phone.log().info("token is " + ann.token);
  EXPECT_FALSE(phone.log().contains(ann.token));
  EXPECT_FALSE(phone.log().contains("guest-ann"));
}

TEST(RoomClientMatchmaking, RandomJoinMatchesEveryExpectedPropertyOfAnOpenVisibleFreeRoom) {
  struct Case {
    const char* what;
    Properties expected;
    int maxPlayers;
    std::function<void(sim::SimWorld&, sim::Phone& creator)> prepare;  // after the room was created
    bool joins;
  };
  // For the cases that leave the room as it was created.
  auto nothing = [](sim::SimWorld&, sim::Phone&) {};
  auto setFlags = [](std::optional<bool> open, std::optional<bool> visible) {
    // The flags are captured by value, since the parameters are gone when the returned function
    // runs. It waits for the answer before it returns, because `d` is local and the seeker must
    // meet the room in its changed state.
    return [open, visible](sim::SimWorld& world, sim::Phone& creator) {
      Done d;
      creator.rooms.setRoomFlags(open, visible, d.ok(), d.err());
      world.runUntil([&] { return d.calls > 0; }, 5);
    };
  };
  // The room allows two players. A maximum of 0 accepts any size, 2 matches and 4 does not. An
  // empty expectation matches any open, visible room with space. "fp" is not among the lobby
  // properties and is matched all the same.
  const std::vector<Case> cases = {
      {"same key", {{"m", std::string("QuickTwoPlayer10000")}}, 0, nothing, true},
      {"other mode", {{"m", std::string("ClassicTwoPlayer10000")}}, 0, nothing, false},
      {"same key and maximum", {{"m", std::string("QuickTwoPlayer10000")}}, 2, nothing, true},
      {"other maximum", {{"m", std::string("QuickTwoPlayer10000")}}, 4, nothing, false},
      {"no expectation", {}, 0, nothing, true},
      {"integer property", {{"fp", std::int64_t{1}}}, 0, nothing, true},
      {"closed room", {{"m", std::string("QuickTwoPlayer10000")}}, 0, setFlags(false, std::nullopt), false},
      {"hidden room", {{"m", std::string("QuickTwoPlayer10000")}}, 0, setFlags(std::nullopt, false), false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    sim::SimWorld world;
    sim::Phone& creator = world.addPhone("creator", 0.03);
    sim::Phone& seeker = world.addPhone("seeker", 0.07);
    sim::connectToLobby(world, creator, "guest-creator");
    sim::connectToLobby(world, seeker, "guest-seeker");
    ASSERT_TRUE(sim::createRoom(world, creator, "", randomTable("QuickTwoPlayer10000", 2)).succeeded());
    tc.prepare(world, creator);
    RoomRecorder heard;
    seeker.rooms.addListener(heard);
    Outcome<RoomInfo> joined;
    seeker.rooms.joinRandomRoom(tc.expected, tc.maxPlayers, joined.ok(), joined.err());
    world.run(1.0);
    // Stops here without an answer, since the branch below reads the joined room's value.
    ASSERT_EQ(joined.calls, 1);
    EXPECT_EQ(joined.succeeded(), tc.joins);
    if (tc.joins) {
      EXPECT_EQ(joined.value->name, creator.rooms.currentRoom()->name);
      EXPECT_TRUE(heard.saw("JoinedRoom"));
    } else {
      // Finding nothing is an ordinary outcome with its own code, reported to the caller and the
      // listeners alike, and the seeker stays without a room.
      EXPECT_EQ(joined.code(), "NO_MATCH_FOUND");
      EXPECT_TRUE(heard.saw("JoinRandomFailed:NO_MATCH_FOUND"));
      EXPECT_EQ(seeker.rooms.currentRoom(), nullptr);
    }
  }
}

TEST(RoomClientMatchmaking, ClientsOfAnotherGameVersionNeverMeet) {
  sim::SimWorld world;
  sim::Phone& creator = world.addPhone("creator");
  sim::Phone& other = world.addPhone("other");
  sim::connectToLobby(world, creator, "guest-creator");
  // The last argument replaces the default game version, so the two clients differ in nothing else
  // that matters for matching.
  sim::connectToLobby(world, other, "guest-other", "2.0_other");
  ASSERT_TRUE(sim::createRoom(world, creator, "r1", randomTable("ClassicTwoPlayer500", 2)).succeeded());
  Outcome<RoomInfo> random;
  other.rooms.joinRandomRoom({{"m", std::string("ClassicTwoPlayer500")}}, 0, random.ok(), random.err());
  world.run(0.5);
  EXPECT_EQ(random.code(), "NO_MATCH_FOUND");
  // Even the exact name does not find the room: names are looked up among rooms of the caller's
  // own version, and the answer is the same as for a room that does not exist.
  EXPECT_EQ(sim::joinRoom(world, other, "r1").code(), "ROOM_NOT_FOUND");
}

TEST(RoomClientMatchmaking, TheCreatorReadsItsOwnPropertiesBackAndIsMaster) {
  sim::SimWorld world;
  sim::Phone& phone = world.addPhone("ann", 0.04);
  const sim::Account ann = sim::connectToLobby(world, phone, "guest-ann");
  RoomRecorder heard;
  phone.rooms.addListener(heard);
  const Outcome<RoomInfo> created = sim::createRoom(world, phone, "", randomTable("MasterFourPlayer2500", 4));
  // Must hold before the next line, which dereferences the current room; that pointer is null
  // outside a room.
  ASSERT_TRUE(created.succeeded());
  const RoomInfo& room = *phone.rooms.currentRoom();
  // The room was created with an empty name, so the service had to supply one.
  EXPECT_FALSE(room.name.empty());
  EXPECT_EQ(room.maxPlayers, 4);
  EXPECT_EQ(room.playerCount(), 1);
  EXPECT_EQ(room.props.at("bt"), PropertyValue(std::string("1;2;3")));
  EXPECT_EQ(room.props.at("fp"), PropertyValue(std::int64_t{1}));
  EXPECT_TRUE(phone.rooms.isMasterClient());
  EXPECT_EQ(phone.rooms.localPlayer()->nickname, ann.id);
  EXPECT_TRUE(phone.rooms.otherPlayers().empty());
  // Leaves time for any late notification, so the exact comparison below would also catch one too
  // many.
  world.run(0.5);
  // Entering a room leaves the lobby, which the game must hear to join it again later.
  EXPECT_FALSE(phone.rooms.inLobby());
  EXPECT_EQ(heard.seen, (std::vector<std::string>{"LeftLobby", "CreatedRoom", "JoinedRoom"}));
}

TEST(RoomClientMatchmaking, JoiningByNameFailsWithTheServicesMessage) {
  struct Case {
    const char* what;
    std::string name;
    // Run after the owner has created the room and before the joiner tries. An ASSERT that fails
    // inside it returns from the lambda alone, and the case goes on.
    std::function<void(sim::SimWorld&, sim::Phone& owner, sim::Phone& third)> prepare;
    const char* message;
  };
  auto nothing = [](sim::SimWorld&, sim::Phone&, sim::Phone&) {};
  // The room "12345678" exists in each case; the first asks for another name. The full room is
  // filled by the third phone: owner and third make two, which is the maximum.
  const std::vector<Case> cases = {
      {"missing room", "00000000", nothing, "Game does not exist"},
      {"closed room", "12345678",
       [](sim::SimWorld& w, sim::Phone& owner, sim::Phone&) {
         Done d;
         owner.rooms.setRoomFlags(false, false, d.ok(), d.err());
         w.runUntil([&] { return d.calls > 0; }, 5);
       },
       "Game closed"},
      {"full room", "12345678",
       [](sim::SimWorld& w, sim::Phone&, sim::Phone& third) { ASSERT_TRUE(joinRoom(w, third, "12345678").succeeded()); },
       "Game full"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    sim::SimWorld world;
    sim::Phone& owner = world.addPhone("owner");
    sim::Phone& third = world.addPhone("third");
    sim::Phone& joiner = world.addPhone("joiner", 0.1);
    sim::connectToLobby(world, owner, "guest-owner");
    sim::connectToLobby(world, third, "guest-third");
    sim::connectToLobby(world, joiner, "guest-joiner");
    RoomOptions privateRoom;
    privateRoom.maxPlayers = 2;
    privateRoom.props = {{"pc", std::int64_t{500}}, {"rt", std::int64_t{0}}};
    privateRoom.lobbyProps = {"pc", "rt"};
    ASSERT_TRUE(sim::createRoom(world, owner, "12345678", privateRoom).succeeded());
    tc.prepare(world, owner, third);
    RoomRecorder heard;
    joiner.rooms.addListener(heard);
    const Outcome<RoomInfo> joined = sim::joinRoom(world, joiner, tc.name);
    ASSERT_EQ(joined.calls, 1);
    // `error` is optional and is dereferenced on the next line.
    ASSERT_TRUE(joined.error);
    EXPECT_EQ(joined.error->message, tc.message);
    // The recorder stores the message for this notification, so caller and listener are checked
    // against the same text.
    EXPECT_TRUE(heard.saw(std::string("JoinRoomFailed:") + tc.message));
  }
}

TEST(RoomClientMatchmaking, CreatingATakenNameFailsAndIsReported) {
  sim::SimWorld world;
  sim::Phone& first = world.addPhone("first");
  sim::Phone& second = world.addPhone("second");
  sim::connectToLobby(world, first, "guest-first");
  sim::connectToLobby(world, second, "guest-second");
  // The first phone stays in its room, which keeps the name taken.
  ASSERT_TRUE(sim::createRoom(world, first, "07654321", {}).succeeded());
  RoomRecorder heard;
  second.rooms.addListener(heard);
  EXPECT_EQ(sim::createRoom(world, second, "07654321", {}).code(), "ROOM_NAME_TAKEN");
  EXPECT_TRUE(heard.saw("CreateRoomFailed:ROOM_NAME_TAKEN"));
  // The failed attempt must not leave the second client with the other player's room.
  EXPECT_EQ(second.rooms.currentRoom(), nullptr);
}

TEST(RoomClientLobby, TheRoomListShowsOpenVisibleRoomsWithLobbyPropertiesOnly) {
  sim::SimWorld world;
  sim::Phone& host = world.addPhone("host", 0.02);
  sim::Phone& watcher = world.addPhone("watcher", 0.05);
  sim::connectToLobby(world, host, "guest-host");
  sim::connectToLobby(world, watcher, "guest-watcher");
  RoomRecorder heard;
  watcher.rooms.addListener(heard);
  ASSERT_TRUE(sim::createRoom(world, host, "", randomTable("ClassicTwoPlayer500", 2)).succeeded());
  world.run(0.5);
  // front() needs at least one entry, and exactly one also shows that the room is not listed
  // twice.
  ASSERT_EQ(watcher.rooms.roomList().size(), 1u);
  const RoomListEntry& entry = watcher.rooms.roomList().front();
  EXPECT_EQ(entry.name, host.rooms.currentRoom()->name);
  EXPECT_EQ(entry.playerCount, 1);
  EXPECT_EQ(entry.maxPlayers, 2);
  // The room has three properties, but the entry carries only the one that is both set and named
  // for the lobby.
  EXPECT_EQ(entry.props, (Properties{{"m", std::string("ClassicTwoPlayer500")}}));
  // The listener is given the same list that the client keeps.
  EXPECT_EQ(heard.lastList.size(), 1u);

  Done closed;
  // Closes and hides the room in one call. `entry` refers to an element of the earlier list, so it
  // is not read again after this point.
  host.rooms.setRoomFlags(false, false, closed.ok(), closed.err());
  world.run(0.5);
  EXPECT_TRUE(closed.succeeded);
  EXPECT_FALSE(host.rooms.currentRoom()->isOpen);
  EXPECT_TRUE(watcher.rooms.roomList().empty());
  // The removal has to reach the listener as a new, empty list; without that update the old entry
  // would still be here.
  EXPECT_TRUE(heard.lastList.empty());
}

TEST(RoomClientLobby, LeavingARoomReportsMasterAgainAndTheLobbyIsJoinedOnRequest) {
  sim::SimWorld world;
  sim::Phone& phone = world.addPhone("ann", 0.05);
  sim::connectToLobby(world, phone, "guest-ann");
  ASSERT_TRUE(sim::createRoom(world, phone, "", {}).succeeded());
  // Lets the notifications of the creation pass before the recorder is added, so that it hears the
  // leave and nothing earlier.
  world.run(0.5);
  RoomRecorder heard;
  phone.rooms.addListener(heard);
  Done left;
  phone.rooms.leaveRoom(true, left.ok(), left.err());
  world.run(0.5);
  EXPECT_TRUE(left.succeeded);
  EXPECT_EQ(phone.rooms.currentRoom(), nullptr);
  // Leaving puts the client back at the master, with the same notification as a fresh connection.
  // JoinedLobby is absent, which is why the test joins the lobby itself.
  EXPECT_EQ(heard.seen, (std::vector<std::string>{"LeftRoom", "ConnectedToMaster"}));
  EXPECT_FALSE(phone.rooms.inLobby());
  Done lobby;
  phone.rooms.joinLobby(lobby.ok(), lobby.err());
  world.run(0.5);
  EXPECT_TRUE(phone.rooms.inLobby());
}

}  // namespace
}  // namespace services::test
