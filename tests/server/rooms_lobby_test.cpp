// The lobby: joined only on request, left on entering a room, and its room list kept current.
#include "rooms_test_support.h"

namespace server::test {
namespace {

// The room list a lobby member holds after applying every list push it got, name -> summary.
std::map<std::string, json::object> listOf(const TestClient& c) {
  // Replays the pushes from the first to the last, so the result depends on the frames still held
  // by the peer; a test that clears them sees just the later changes.
  std::map<std::string, json::object> rooms;
  for (const json::object& change : c.peer.pushes("RoomListChanged")) {
    for (const json::value& room : change.at("updated").as_array()) {
      // A summary replaces the earlier one for that name completely, nothing is merged.
      rooms[std::string(room.at("name").as_string())] = room.as_object();
    }
    // Removals are applied after the updates of the same push, so a name in both lists ends up
    // absent.
    for (const json::value& name : change.at("removed").as_array())
      rooms.erase(std::string(name.as_string()));
  }
  return rooms;
}

TEST(RoomsLobby, JoinedOnlyOnRequest) {
  RoomsHarness h;
  TestClient& c = h.connect();
  h.call(c, "Authenticate", h.authBody("alice"));
  EXPECT_EQ(c.peer.kinds(), (std::vector<std::string>{"reply", "ConnectedToMaster"}));
  ASSERT_TRUE(h.call(c, "JoinLobby").ok);
  // The room list is pushed right after joining even though there are no rooms yet.
  EXPECT_EQ(c.peer.kinds(), (std::vector<std::string>{"reply", "ConnectedToMaster", "reply", "JoinedLobby",
                                                      "RoomListChanged"}));
}

TEST(RoomsLobby, ListsOpenVisibleRoomsWithLobbyPropertiesOnly) {
  RoomsHarness h;
  // Each room has its own maker, who stays inside it, because a room disappears when its last
  // player leaves.
  TestClient& maker = h.signIn("maker");
  ASSERT_TRUE(h.call(maker, "CreateRoom",
                     {{"name", "listed"},
                      {"maxPlayers", 2},
                      {"props", {{"m", "ClassicTwoPlayer500"}, {"bt", "1,2;2.0"}}},
                      {"lobbyProps", {"m", "v"}}})
                  .ok);
  TestClient& m2 = h.signIn("maker2");
  ASSERT_TRUE(h.call(m2, "CreateRoom", {{"name", "hidden"}, {"isVisible", false}}).ok);
  TestClient& m3 = h.signIn("maker3");
  ASSERT_TRUE(h.call(m3, "CreateRoom", {{"name", "closed"}, {"isOpen", false}}).ok);

  TestClient& viewer = h.signIn("viewer");
  h.call(viewer, "JoinLobby");
  const auto rooms = listOf(viewer);
  ASSERT_EQ(rooms.size(), 1u);
  const json::object& room = rooms.at("listed");
  EXPECT_EQ(room.at("playerCount"), 1);
  EXPECT_EQ(room.at("maxPlayers"), 2);
  // "bt" is set but not named in lobbyProps, so it is left out; "v" is named but has no value, so
  // it does not appear either.
  EXPECT_EQ(room.at("props"), (json::object{{"m", "ClassicTwoPlayer500"}}));
}

TEST(RoomsLobby, ListFollowsEveryChange) {
  RoomsHarness h;
  TestClient& viewer = h.signIn("viewer");
  // The viewer joins the lobby before the room exists, so what it knows of the room comes from
  // later changes and not from an initial list.
  h.call(viewer, "JoinLobby");
  TestClient& a = h.signIn("a");
  TestClient& b = h.signIn("b");

  struct Step {
    const char* what;
    std::function<void()> act;
    std::optional<std::int64_t> players;  // nothing: the room is not listed
  };
  // The steps build on each other: each starts from the room as the previous step left it, so
  // their order cannot be changed freely.
  std::vector<Step> steps = {
      {"created",
       [&] {
         h.call(a, "CreateRoom", {{"name", "r"}, {"lobbyProps", {"pc"}}, {"props", {{"pc", 500}}}});
       },
       1},
      {"joined",
       [&] {
         h.call(b, "JoinRoom", {{"name", "r"}});
       },
       2},
      {"hidden",
       [&] {
         h.call(a, "SetRoomFlags", {{"isVisible", false}});
       },
       std::nullopt},
      {"shown",
       [&] {
         h.call(a, "SetRoomFlags", {{"isVisible", true}});
       },
       2},
      {"left", [&] { h.call(b, "LeaveRoom"); }, 1},
      {"closed",
       [&] {
         h.call(a, "SetRoomFlags", {{"isOpen", false}});
       },
       std::nullopt},
      {"reopened",
       [&] {
         h.call(a, "SetRoomFlags", {{"isOpen", true}});
       },
       1},
      {"emptied", [&] { h.call(a, "LeaveRoom"); }, std::nullopt},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    // Rebuilt from all pushes so far, so a missed or wrong update in an earlier step would show
    // here as well.
    const auto rooms = listOf(viewer);
    if (!step.players) {
      EXPECT_FALSE(rooms.contains("r"));
      continue;
    }
    // Fatal, because at("r") below would throw if the room were missing.
    ASSERT_TRUE(rooms.contains("r"));
    EXPECT_EQ(rooms.at("r").at("playerCount"), *step.players);
  }
}

TEST(RoomsLobby, OnlyLobbyVisiblePropertyChangesAreListed) {
  RoomsHarness h;
  TestClient& viewer = h.signIn("viewer");
  TestClient& a = h.signIn("a");
  h.call(a, "CreateRoom", {{"name", "r"}, {"lobbyProps", {"pc"}}, {"props", {{"pc", 500}}}});
  h.call(viewer, "JoinLobby");
  // Drops the initial list, so any frame seen from here on was caused by a property change.
  viewer.peer.frames.clear();
  // "secret" is not among the lobbyProps, so the lobby must hear nothing, not even an unchanged
  // summary.
  h.call(a, "SetRoomProperties", {{"props", {{"secret", "x"}}}});
  EXPECT_TRUE(viewer.peer.frames.empty());
  h.call(a, "SetRoomProperties", {{"props", {{"pc", 1000}}}});
  // The earlier list was cleared, so this push has to carry a summary complete enough to list the
  // room without it.
  EXPECT_EQ(listOf(viewer).at("r").at("props"), (json::object{{"pc", 1000}}));
}

TEST(RoomsLobby, EnteringARoomLeavesTheLobbyAndLeavingReturnsToMaster) {
  RoomsHarness h;
  TestClient& a = h.signIn("a");
  h.call(a, "JoinLobby");
  a.peer.frames.clear();
  ASSERT_TRUE(h.call(a, "CreateRoom", {{"name", "r"}}).ok);
  // The lobby is left before the reply arrives, so a client that sees the reply is already out of
  // the lobby.
  EXPECT_EQ(a.peer.kinds(), (std::vector<std::string>{"LeftLobby", "reply"}));
  a.peer.frames.clear();
  ASSERT_TRUE(h.call(a, "LeaveRoom").ok);
  // Leaving a room leads back to the master server and not to the lobby.
  EXPECT_EQ(a.peer.kinds(), (std::vector<std::string>{"reply", "ConnectedToMaster"}));
  // Not back in the lobby until asked.
  EXPECT_EQ(h.call(a, "LeaveLobby").code, "NOT_IN_LOBBY");
  ASSERT_TRUE(h.call(a, "JoinLobby").ok);
  ASSERT_TRUE(h.call(a, "LeaveLobby").ok);
  // Just the explicit LeaveLobby counts: the LeftLobby sent on entering the room was cleared
  // above, and the refused attempt must not push one.
  EXPECT_EQ(a.peer.pushes("LeftLobby").size(), 1u);
}

TEST(RoomsLobby, NoLobbyWhileInARoom) {
  RoomsHarness h;
  TestClient& a = h.signIn("a");
  h.call(a, "CreateRoom", {{"name", "r"}});
  // The refusal names the room as the reason; the client has to leave it first.
  EXPECT_EQ(h.call(a, "JoinLobby").code, "ALREADY_IN_ROOM");
}

TEST(RoomsLobby, LongListsArriveInBoundedPushes) {
  RoomsHarness h;
  for (int i = 0; i < 120; ++i) {
    // One client per room, since each of the 120 rooms needs a player inside to stay listed.
    TestClient& maker = h.signIn("maker" + std::to_string(i));
    h.call(maker, "CreateRoom", {{"name", "room" + std::to_string(i)}});
  }
  TestClient& viewer = h.signIn("viewer");
  h.call(viewer, "JoinLobby");
  std::vector<std::size_t> sizes;
  for (const json::object& p : viewer.peer.pushes("RoomListChanged"))
    sizes.push_back(p.at("updated").as_array().size());
  // 120 rooms at no more than 50 per push make two full pushes and one of 20.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{50, 50, 20}));
  // The list is keyed by name, so a room sent twice in place of another would leave fewer than 120
  // entries.
  EXPECT_EQ(listOf(viewer).size(), 120u);
}

TEST(RoomsLobby, GameVersionsNeverMeet) {
  RoomsHarness h;
  // Signs in with a different game version, which is all that separates this client from the next
  // one.
  TestClient& old = h.signIn("old", "0.9");
  h.call(old, "CreateRoom", {{"name", "r"}, {"props", {{"m", "QuickTwoPlayer10000"}}}});
  TestClient& now = h.signIn("now", kVersion);
  h.call(now, "JoinLobby");
  EXPECT_TRUE(listOf(now).empty());
  // The room exists, but for a client of another version the answer is the same as if it did not,
  // whether it asks by name or, below, by matching properties.
  EXPECT_EQ(h.call(now, "JoinRoom", {{"name", "r"}}).code, "ROOM_NOT_FOUND");
  EXPECT_EQ(h.call(now, "JoinRandomRoom", {{"expected", {{"m", "QuickTwoPlayer10000"}}}}).code,
            "NO_MATCH_FOUND");
  // The same name is free in the other version.
  EXPECT_TRUE(h.call(now, "CreateRoom", {{"name", "r"}}).ok);
}

}  // namespace
}  // namespace server::test
