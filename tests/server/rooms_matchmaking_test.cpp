// Finding, creating and joining rooms; players, actor numbers, the master client, room properties
// and flags.
#include "rooms_test_support.h"

namespace server::test {
namespace {

// Checks matchmaking through a RoomsHarness: clients sign in under plain ids, send requests with
// call(), and the tests compare reply codes, bodies and the pushes recorded at each client's peer.
// A harness is built per test, or per row where a test walks a table, so rooms and actor numbers
// start afresh. Order matters within a test, because the creator is actor 1 and later joiners take
// the next numbers. userIdsOf keeps the order of the reply's player list, which lets a test
// compare it with the order of arrival.
std::vector<std::string> userIdsOf(const protocol::Reply& joined) {
  std::vector<std::string> ids;
  for (const json::value& p : joined.body.at("players").as_array())
    ids.emplace_back(p.at("userId").as_string());
  return ids;
}

// A room made by its own creator: name, maximum, flags and properties.
struct Existing {
  const char* name;
  int maxPlayers;
  bool open;
  bool visible;
  json::object props;
  int extraPlayers;  // joined after the creator
};

// One search: the rooms are created in the listed order, then a seeker asks with `expected` and
// `maxPlayers`.
struct RandomCase {
  const char* what;
  std::vector<Existing> rooms;
  json::object expected;
  // The size the seeker asks for, not a room's own; with 0 a room for 4 matches, with 2 it does
  // not.
  int maxPlayers;
  const char* joins;  // the room joined, or "" for NO_MATCH_FOUND
};

// Built once, on the first call. Most rows differ from a matching room in one respect, so a
// failure points at one rule; the rows with two rooms rely on their order.
const std::vector<RandomCase>& randomCases() {
  static const std::vector<RandomCase> cases = {
      {"equal match key",
       {{"a", 2, true, true, {{"m", "QuickTwoPlayer10000"}}, 0}},
       {{"m", "QuickTwoPlayer10000"}},
       0,
       "a"},
      {"other mode",
       {{"a", 2, true, true, {{"m", "QuickTwoPlayer10000"}}, 0}},
       {{"m", "ClassicTwoPlayer10000"}},
       0,
       ""},
      {"key missing", {{"a", 2, true, true, {{"bt", "x"}}, 0}}, {{"m", "QuickTwoPlayer10000"}}, 0, ""},
      {"closed", {{"a", 2, false, true, {{"m", "k"}}, 0}}, {{"m", "k"}}, 0, ""},
      {"invisible", {{"a", 2, true, false, {{"m", "k"}}, 0}}, {{"m", "k"}}, 0, ""},
      {"full", {{"a", 2, true, true, {{"m", "k"}}, 1}}, {{"m", "k"}}, 0, ""},
      {"no expectations", {{"a", 4, true, true, {{"m", "k"}}, 0}}, {}, 0, "a"},
      {"maximum 0 means any", {{"a", 4, true, true, {}, 0}}, {}, 0, "a"},
      {"maximum must equal", {{"a", 4, true, true, {}, 0}}, {}, 2, ""},
      {"maximum equal", {{"a", 4, true, true, {}, 0}}, {}, 4, "a"},
      {"every key equal", {{"a", 4, true, true, {{"m", "k"}, {"fp", 1}}, 0}}, {{"m", "k"}, {"fp", 2}}, 0, ""},
      {"integer values", {{"a", 4, true, true, {{"pc", 500}}, 0}}, {{"pc", 500}}, 0, "a"},
      {"text is not integer", {{"a", 4, true, true, {{"pc", 500}}, 0}}, {{"pc", "500"}}, 0, ""},
      {"null expects absence", {{"a", 4, true, true, {{"m", "k"}}, 0}}, {{"x", nullptr}}, 0, "a"},
      {"earliest created first",
       {{"first", 4, true, true, {{"m", "k"}}, 0}, {"second", 4, true, true, {{"m", "k"}}, 0}},
       {{"m", "k"}},
       0,
       "first"},
      {"skips the full one",
       {{"first", 2, true, true, {{"m", "k"}}, 1}, {"second", 2, true, true, {{"m", "k"}}, 0}},
       {{"m", "k"}},
       0,
       "second"},
  };
  return cases;
}

TEST(RoomsMatchmaking, JoinRandomRoomByExpectedProperties) {
  for (const RandomCase& tc : randomCases()) {
    SCOPED_TRACE(tc.what);
    RoomsHarness h;
    // Shared by creators and extra players so that no user id repeats: "skips the full one" signs
    // in creator0, extra1 and creator2.
    int n = 0;
    for (const Existing& room : tc.rooms) {
      // Each room needs its own creator, as a client already in a room is refused another.
      TestClient& creator = h.signIn("creator" + std::to_string(n++));
      ASSERT_TRUE(h.call(creator, "CreateRoom",
                         {{"name", room.name},
                          {"maxPlayers", room.maxPlayers},
                          {"isOpen", room.open},
                          {"isVisible", room.visible},
                          {"props", room.props}})
                      .ok);
      // The creator holds a seat too, so a maximum of 2 is full with one extra player.
      for (int i = 0; i < room.extraPlayers; ++i) {
        TestClient& extra = h.signIn("extra" + std::to_string(n++));
        ASSERT_TRUE(h.call(extra, "JoinRoom", {{"name", room.name}}).ok);
      }
    }
    TestClient& seeker = h.signIn("seeker");
    const protocol::Reply r =
        h.call(seeker, "JoinRandomRoom", {{"expected", tc.expected}, {"maxPlayers", tc.maxPlayers}});
    if (std::string(tc.joins).empty()) {
      EXPECT_EQ(r.code, "NO_MATCH_FOUND");
      EXPECT_EQ(r.message, "No match found");
    } else {
      ASSERT_TRUE(r.ok) << r.code;
      EXPECT_EQ(r.body.at("room").at("name"), tc.joins);
    }
  }
}

// Covers what the service does to the options: a property set to null is not stored, and a
// repeated lobby key is kept once, at its first place, so m, v, m becomes m, v. A lobby key needs
// no property behind it, as v has none here.
TEST(RoomsMatchmaking, CreatorReadsItsOwnOptionsBack) {
  RoomsHarness h;
  TestClient& a = h.signIn("alice");
  const protocol::Reply r =
      h.call(a, "CreateRoom",
             {{"maxPlayers", 4},
              {"props", {{"m", "ClassicFourPlayer500"}, {"bt", "1,6;2.5"}, {"fp", 3}, {"gone", nullptr}}},
              {"lobbyProps", {"m", "v", "m"}}});
  ASSERT_TRUE(r.ok);
  const json::object& room = r.body.at("room").as_object();
  // No name was sent, so this is the one the service made up.
  EXPECT_EQ(room.at("name").as_string().size(), 32u);
  EXPECT_EQ(room.at("maxPlayers"), 4);
  // Neither flag was sent; a room starts open and visible.
  EXPECT_EQ(room.at("isOpen"), true);
  EXPECT_EQ(room.at("isVisible"), true);
  EXPECT_EQ(room.at("props"), (json::object{{"m", "ClassicFourPlayer500"}, {"bt", "1,6;2.5"}, {"fp", 3}}));
  EXPECT_EQ(room.at("lobbyProps"), (json::array{"m", "v"}));
  EXPECT_EQ(r.body.at("actor"), 1);
  EXPECT_EQ(r.body.at("master"), 1);
}

TEST(RoomsMatchmaking, ServiceAssignedNamesDiffer) {
  RoomsHarness h;
  // A set drops duplicates, so 20 entries mean that no two names were equal.
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    TestClient& c = h.signIn("u" + std::to_string(i));
    names.insert(std::string(h.call(c, "CreateRoom").body.at("room").at("name").as_string()));
  }
  EXPECT_EQ(names.size(), 20u);
}

TEST(RoomsMatchmaking, ATakenNameFailsAndChangesNothing) {
  RoomsHarness h;
  TestClient& a = h.signIn("alice");
  TestClient& b = h.signIn("bob");
  ASSERT_TRUE(h.call(a, "CreateRoom", {{"name", "01234567"}, {"props", {{"pc", 500}}}}).ok);
  // The two attempts carry different values for pc, so the later join shows whose properties the
  // room kept.
  const protocol::Reply r = h.call(b, "CreateRoom", {{"name", "01234567"}, {"props", {{"pc", 9}}}});
  EXPECT_EQ(r.code, "ROOM_NAME_TAKEN");
  EXPECT_EQ(h.core().roomCount(), 1u);
  // This also shows that the refused creation left b outside any room, since it can still join
  // one.
  const protocol::Reply joined = h.call(b, "JoinRoom", {{"name", "01234567"}});
  ASSERT_TRUE(joined.ok);
  EXPECT_EQ(joined.body.at("room").at("props"), (json::object{{"pc", 500}}));
}

TEST(RoomsMatchmaking, JoinByNameRefusalsCarryTheirTexts) {
  struct Case {
    const char* what;
    json::object options;
    // Players who join after the creator; -1 means that no room is made at all.
    int others;
    // Empty where the join must succeed.
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {"missing", {}, -1, "ROOM_NOT_FOUND", "Game does not exist"},
      {"closed", {{"isOpen", false}}, 0, "ROOM_CLOSED", "Game closed"},
      {"full", {{"maxPlayers", 2}}, 1, "ROOM_FULL", "Game full"},
      {"invisible but open", {{"isVisible", false}}, 0, "", ""},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    RoomsHarness h;
    if (tc.others >= 0) {
      TestClient& creator = h.signIn("creator");
      // The table is const, so the shared name is added to a copy.
      json::object options = tc.options;
      options["name"] = "12345678";
      ASSERT_TRUE(h.call(creator, "CreateRoom", options).ok);
      for (int i = 0; i < tc.others; ++i) {
        TestClient& other = h.signIn("other" + std::to_string(i));
        ASSERT_TRUE(h.call(other, "JoinRoom", {{"name", "12345678"}}).ok);
      }
    }
    TestClient& joiner = h.signIn("joiner");
    const protocol::Reply r = h.call(joiner, "JoinRoom", {{"name", "12345678"}});
    if (std::string(tc.code).empty()) {
      EXPECT_TRUE(r.ok) << r.code;
      continue;
    }
    EXPECT_EQ(r.code, tc.code);
    EXPECT_EQ(r.message, tc.message);
  }
}

TEST(RoomsMatchmaking, PlayersGetActorNumbersInArrivalOrder) {
  RoomsHarness h;
  TestClient& a = h.signIn("alice");
  TestClient& b = h.signIn("bob");
  TestClient& c = h.signIn("carol");
  TestClient& d = h.signIn("dave");
  h.call(a, "CreateRoom", {{"name", "r"}, {"maxPlayers", 4}});
  EXPECT_EQ(h.call(b, "JoinRoom", {{"name", "r"}}).body.at("actor"), 2);
  const protocol::Reply third = h.call(c, "JoinRoom", {{"name", "r"}});
  EXPECT_EQ(third.body.at("actor"), 3);
  EXPECT_EQ(userIdsOf(third), (std::vector<std::string>{"alice", "bob", "carol"}));
  EXPECT_EQ(third.body.at("master"), 1);
  // Others hear of each newcomer with its actor number and nickname.
  const auto entered = a.peer.pushes("PlayerEntered");
  // Alice was there for the arrivals of bob and carol, so entry 1 is carol's.
  ASSERT_EQ(entered.size(), 2u);
  EXPECT_EQ(entered[1].at("player"),
            (json::object{{"actor", 3}, {"userId", "carol"}, {"nickname", "carol"}}));
  // A newcomer gets the player list in its reply and no push about itself.
  EXPECT_TRUE(c.peer.pushes("PlayerEntered").empty());
  // Numbers are not reused after a leave.
  h.call(b, "LeaveRoom");
  // Bob's seat is free but his number 2 is spent: with 3 the highest given so far, dave becomes 4.
  EXPECT_EQ(h.call(d, "JoinRoom", {{"name", "r"}}).body.at("actor"), 4);
}

TEST(RoomsMatchmaking, MasterClientIsTheEarliestRemainingPlayer) {
  RoomsHarness h;
  TestClient& a = h.signIn("alice");
  TestClient& b = h.signIn("bob");
  TestClient& c = h.signIn("carol");
  h.call(a, "CreateRoom", {{"name", "r"}});
  h.call(b, "JoinRoom", {{"name", "r"}});
  h.call(c, "JoinRoom", {{"name", "r"}});
  // A non-master leaving switches nothing.
  h.call(b, "LeaveRoom");
  EXPECT_EQ(c.peer.pushes("PlayerLeft"), (std::vector<json::object>{{{"actor", 2}, {"userId", "bob"}}}));
  EXPECT_TRUE(c.peer.pushes("MasterClientSwitched").empty());
  // The master leaving hands over to the earliest remaining, after the leave itself.
  c.peer.frames.clear();
  h.call(a, "LeaveRoom");
  EXPECT_EQ(c.peer.kinds(), (std::vector<std::string>{"PlayerLeft", "MasterClientSwitched"}));
  // Alice was 1 and bob, who was 2, has gone, so carol with 3 is the earliest left.
  EXPECT_EQ(c.peer.pushes("MasterClientSwitched")[0].at("actor"), 3);
  TestClient& d = h.signIn("dave");
  // A later joiner is told the current master, not the room's creator.
  EXPECT_EQ(h.call(d, "JoinRoom", {{"name", "r"}}).body.at("master"), 3);
}

// A client in a room is refused a second one by every way in, even the room it is already in, and
// no refusal creates or ends anything.
TEST(RoomsMatchmaking, OneRoomAtATime) {
  RoomsHarness h;
  TestClient& a = h.signIn("alice");
  h.call(a, "CreateRoom", {{"name", "r"}});
  EXPECT_EQ(h.call(a, "CreateRoom", {{"name", "s"}}).code, "ALREADY_IN_ROOM");
  EXPECT_EQ(h.call(a, "JoinRoom", {{"name", "r"}}).code, "ALREADY_IN_ROOM");
  EXPECT_EQ(h.call(a, "JoinRandomRoom").code, "ALREADY_IN_ROOM");
  EXPECT_EQ(h.core().roomCount(), 1u);
  EXPECT_TRUE(h.call(a, "LeaveRoom").ok);
  EXPECT_EQ(h.call(a, "LeaveRoom").code, "NOT_IN_ROOM");
  // A room goes with its last player.
  EXPECT_EQ(h.core().roomCount(), 0u);
}

TEST(RoomsMatchmaking, PropertiesChangeForEveryPlayer) {
  RoomsHarness h;
  TestClient& a = h.signIn("alice");
  TestClient& b = h.signIn("bob");
  h.call(a, "CreateRoom", {{"name", "r"}, {"props", {{"m", "k"}, {"fp", 1}}}});
  h.call(b, "JoinRoom", {{"name", "r"}});
  // Bob is not the master client; changing properties does not need that. The change is merged
  // into what is there: null removes fp, x is added and m stays, giving m and x.
  ASSERT_TRUE(h.call(b, "SetRoomProperties", {{"props", {{"fp", nullptr}, {"x", "y"}}}}).ok);
  const json::object change{{"props", {{"fp", nullptr}, {"x", "y"}}}};
  // The push carries the change as sent, null included, so that a receiver knows to drop the key.
  // The sender gets it too, unlike a change of flags.
  EXPECT_EQ(a.peer.pushes("RoomPropertiesChanged"), std::vector<json::object>{change});
  EXPECT_EQ(b.peer.pushes("RoomPropertiesChanged"), std::vector<json::object>{change});
  // A newcomer reads the merged result, in which the removed key is absent rather than null.
  TestClient& c = h.signIn("carol");
  EXPECT_EQ(h.call(c, "JoinRoom", {{"name", "r"}}).body.at("room").at("props"),
            (json::object{{"m", "k"}, {"x", "y"}}));
}

// Both limits, on the number of properties and on their size, count what the room already holds,
// and a change that would pass one is dropped whole.
TEST(RoomsMatchmaking, PropertyLimitsRefuseTheWholeChange) {
  RoomsHarness h;
  TestClient& a = h.signIn("alice");
  h.call(a, "CreateRoom", {{"name", "r"}, {"props", {{"keep", 1}}}});
  json::object many;
  // With "keep" already there these would make 33 properties; none of the 32 is stored.
  for (int i = 0; i < 32; ++i) many["k" + std::to_string(i)] = i;
  EXPECT_EQ(h.call(a, "SetRoomProperties", {{"props", many}}).code, "LIMIT_EXCEEDED");
  // Two values of 7000 characters fit in one room, the third would bring it to 21000 and is
  // refused.
  const std::string big(7000, 'x');
  EXPECT_TRUE(h.call(a, "SetRoomProperties", {{"props", {{"b1", big}}}}).ok);
  EXPECT_TRUE(h.call(a, "SetRoomProperties", {{"props", {{"b2", big}}}}).ok);
  EXPECT_EQ(h.call(a, "SetRoomProperties", {{"props", {{"b3", big}}}}).code, "LIMIT_EXCEEDED");
  TestClient& b = h.signIn("bob");
  const json::object props = h.call(b, "JoinRoom", {{"name", "r"}}).body.at("room").at("props").as_object();
  // What is left is keep, b1 and b2, so neither refused change left a trace.
  EXPECT_EQ(props.size(), 3u);
  EXPECT_FALSE(props.contains("b3"));
}

TEST(RoomsMatchmaking, FlagsReachTheOthersAndGateJoining) {
  RoomsHarness h;
  TestClient& a = h.signIn("alice");
  TestClient& b = h.signIn("bob");
  h.call(a, "CreateRoom", {{"name", "r"}, {"maxPlayers", 4}, {"props", {{"m", "k"}}}});
  h.call(b, "JoinRoom", {{"name", "r"}});
  // As with properties, a player who is not the master client may do this.
  ASSERT_TRUE(h.call(b, "SetRoomFlags", {{"isOpen", false}, {"isVisible", false}}).ok);
  EXPECT_EQ(a.peer.pushes("RoomFlagsChanged"),
            (std::vector<json::object>{{{"isOpen", false}, {"isVisible", false}}}));
  // The sender learns of its change from the reply alone.
  EXPECT_TRUE(b.peer.pushes("RoomFlagsChanged").empty());
  // Setting the same flags again tells nobody.
  h.call(b, "SetRoomFlags", {{"isOpen", false}});
  EXPECT_EQ(a.peer.pushes("RoomFlagsChanged").size(), 1u);
  TestClient& c = h.signIn("carol");
  // The room matches on m and has two of its four seats free, so only the flags can rule it out.
  EXPECT_EQ(h.call(c, "JoinRandomRoom", {{"expected", {{"m", "k"}}}}).code, "NO_MATCH_FOUND");
  // Being hidden does not stop a join by name, so the refusal comes from the closed flag.
  EXPECT_EQ(h.call(c, "JoinRoom", {{"name", "r"}}).code, "ROOM_CLOSED");
  EXPECT_EQ(h.call(c, "SetRoomFlags", {{"isOpen", true}}).code, "NOT_IN_ROOM");
}

}  // namespace
}  // namespace server::test
