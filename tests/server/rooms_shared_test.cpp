// The rooms core as one of several nodes, against a double of the shared rooms: what it tells the
// directory and when (never per event), how it enters claimed seats here and relays the ones of
// other nodes, a relayed player's first request, a room whose node died, and its answers as one
// node when the shared state cannot be reached.
#include "rooms_test_support.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace server::test {
namespace {

// Records every call; claims answer what the test put in `seat` (by default: no room), at once or,
// with `later` set, when the test runs answerNow.
class SharedRoomsDouble : public SharedRooms {
 public:
  void listRoom(std::string_view, const Room& room, ListingAnswer done) override {
    calls.push_back("list " + room.name());
    // Whether the name is taken is settled at the time of the call, so an answer held back does
    // not change if the test edits `taken` later.
    answer([done, listed = !taken.contains(room.name())] { done(listed); });
  }
  // This call, releaseSeat and unlistRoom have no answer to wait for, so they are only recorded.
  void updateRoom(std::string_view, const Room& room) override { calls.push_back("update " + room.name()); }
  void releaseSeat(std::string_view, std::string_view name) override { calls.push_back("release " + std::string(name)); }
  void unlistRoom(std::string_view, std::string_view name) override { calls.push_back("unlist " + std::string(name)); }
  void claimSeat(std::string_view, std::string_view name, SeatAnswer done) override {
    calls.push_back("claim " + std::string(name));
    // The seat is copied now; a test may set another one while this answer is still held back.
    answer([done, seat = seat] { done(seat); });
  }
  // The expectations and the size are ignored: the test decides the outcome through `seat`, not by
  // matching.
  void claimRandomSeat(std::string_view, const json::object&, int, SeatAnswer done) override {
    calls.push_back("claim random");
    answer([done, seat = seat] { done(seat); });
  }
  // Gives the answers held back so far, in order.
  void answerNow() {
    // The list is emptied before any answer runs, since an answer may lead to a new claim; that
    // one then waits for the next answerNow instead of growing the vector being walked.
    std::vector<std::function<void()>> answers = std::move(pending);
    pending.clear();
    for (const auto& a : answers) a();
  }
  void listedRooms(std::string_view version, LobbyAnswer done) override {
    calls.push_back("listed " + std::string(version));
    answer([done, listed = listed] { done(listed); });
  }
  // Hands out link 41 for every relay and sends nothing to the peer. The tests play the other node
  // themselves by passing 41 to relayEntered and relayEnded.
  std::uint64_t openRelay(std::string_view node, const RelayOpening& opening, const protocol::Request& entering,
                          Peer&) override {
    calls.push_back("open " + std::string(node) + " " + opening.room + " " + opening.userId + " " + entering.op);
    return 41;
  }
  void relay(std::uint64_t link, const protocol::Request& request) override {
    calls.push_back("relay " + std::to_string(link) + " " + request.op);
  }
  void closeRelay(std::uint64_t link) override { calls.push_back("close " + std::to_string(link)); }

  std::vector<std::string> calls;
  // May be switched on midway, so that the setup of a test is still answered at once.
  bool later = false;
  std::vector<std::function<void()>> pending;
  std::set<std::string> taken;
  SharedSeat seat;
  std::vector<json::object> listed;

 private:
  // By default the answer runs inside the call that asked for it, so the core gets it before that
  // call returns.
  void answer(std::function<void()> a) {
    if (later) return pending.push_back(std::move(a));
    a();
  }
};

// `here` decides the path: true enters the room on this node, false opens a relay to `node`.
SharedSeat claimed(const std::string& name, const std::string& node, bool here) {
  return {SharedSeat::Outcome::Claimed, name, node, here};
}

// One core wired to the recording double. A test sets `shared.seat` to what the directory should
// say, acts through `h`, and compares newCalls() with the calls it expects.
class RoomsAsOneOfSeveralNodes : public ::testing::Test {
 protected:
  RoomsAsOneOfSeveralNodes() : h(&shared) {}
  // The calls made since the last look.
  std::vector<std::string> newCalls() {
    // Taking the calls also forgets them, so a comparison covers just the stretch since the last
    // one. Some tests call it only to drop the calls of their setup.
    std::vector<std::string> out = std::move(shared.calls);
    shared.calls.clear();
    return out;
  }

  // Declared before `h`, which holds a pointer to it, and so destroyed after it.
  SharedRoomsDouble shared;
  RoomsHarness h;
};

using Calls = std::vector<std::string>;

TEST_F(RoomsAsOneOfSeveralNodes, TheDirectoryHearsOfRoomsAndSeatsButNeverOfEvents) {
  TestClient& a = h.signIn("a");
  TestClient& b = h.signIn("b");
  ASSERT_TRUE(h.call(a, "CreateRoom", {{"name", "r"}, {"maxPlayers", 4}}).ok);
  EXPECT_EQ(newCalls(), (Calls{"list r"}));
  shared.seat = claimed("r", "here", true);
  ASSERT_TRUE(h.call(b, "JoinRoom", {{"name", "r"}}).ok);
  // The claim is the only call for a newcomer; no update follows it.
  EXPECT_EQ(newCalls(), (Calls{"claim r"}));
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(h.call(a, "RaiseEvent", {{"code", 1}, {"content", i}}).ok);
  EXPECT_EQ(b.peer.pushes("Event").size(), 20u);
  EXPECT_EQ(newCalls(), Calls{});
  ASSERT_TRUE(h.call(a, "SetRoomProperties", {{"props", {{"turn", 1}}}}).ok);
  ASSERT_TRUE(h.call(a, "SetRoomFlags", {{"isOpen", false}}).ok);
  ASSERT_TRUE(h.call(a, "SetRoomFlags", {{"isOpen", false}}).ok);  // no change: nothing to tell
  // Three changes were asked for but two are told: the repeated flag changed nothing.
  EXPECT_EQ(newCalls(), (Calls{"update r", "update r"}));
  ASSERT_TRUE(h.call(a, "LeaveRoom").ok);
  h.disconnect(b);
  // The first to leave gives back a seat, as b is still there. The last takes the room with it, so
  // the directory hears unlist and no release.
  EXPECT_EQ(newCalls(), (Calls{"release r", "unlist r"}));
}

TEST_F(RoomsAsOneOfSeveralNodes, ClaimsAreAnsweredAsTheDirectorySaysAndANameHeldElsewhereIsRefused) {
  TestClient& a = h.signIn("a");
  TestClient& b = h.signIn("b");
  struct Row {
    SharedSeat::Outcome outcome;
    const char* byName;
    const char* random;
  };
  // A join by name passes on the reason, while a random join turns each of them into
  // NO_MATCH_FOUND.
  const std::vector<Row> rows = {
      {SharedSeat::Outcome::NotFound, "ROOM_NOT_FOUND", "NO_MATCH_FOUND"},
      {SharedSeat::Outcome::Closed, "ROOM_CLOSED", "NO_MATCH_FOUND"},
      {SharedSeat::Outcome::Full, "ROOM_FULL", "NO_MATCH_FOUND"},
  };
  ASSERT_TRUE(h.call(a, "CreateRoom", {{"name", "r"}}).ok);  // here, but the directory decides
  for (const Row& row : rows) {
    shared.seat = {row.outcome, {}, {}, false};
    EXPECT_EQ(h.call(b, "JoinRoom", {{"name", "r"}}).code, row.byName);
    EXPECT_EQ(h.call(b, "JoinRandomRoom").code, row.random);
  }
  // No room of this node has that name, so the refusal can only come from the answer to listRoom.
  shared.taken.insert("held-elsewhere");
  EXPECT_EQ(h.call(b, "CreateRoom", {{"name", "held-elsewhere"}}).code, "ROOM_NAME_TAKEN");
  // Only r is left: the room refused by the directory does not stay behind here.
  EXPECT_EQ(h.core().roomCount(), 1u);
  // A seat claimed here in a room that is no longer here: the stale entry goes.
  shared.seat = claimed("gone", "here", true);
  EXPECT_EQ(h.call(b, "JoinRoom", {{"name", "gone"}}).code, "ROOM_NOT_FOUND");
  EXPECT_EQ(newCalls().back(), "unlist gone");
}

// The directory hears of a closing without being waited for, so a claim may overtake it; the room's
// node, which has the last word, refuses what one node would refuse and gives the seat back.
TEST_F(RoomsAsOneOfSeveralNodes, AClaimThatOvertookTheRoomsClosingIsRefusedWhereTheRoomLives) {
  TestClient& a = h.signIn("a");
  TestClient& b = h.signIn("b");
  ASSERT_TRUE(h.call(a, "CreateRoom", {{"name", "r"}, {"maxPlayers", 4}}).ok);
  ASSERT_TRUE(h.call(a, "SetRoomFlags", {{"isOpen", false}}).ok);
  // The directory still grants the seat although the room has just closed.
  shared.seat = claimed("r", "here", true);
  newCalls();
  EXPECT_EQ(h.call(b, "JoinRoom", {{"name", "r"}}).code, "ROOM_CLOSED");
  EXPECT_EQ(newCalls(), (Calls{"claim r", "release r"}));
  RecordingPeer relayed;
  // A relayed player arrives with its seat already claimed by its own node, so no claim is made
  // here, but a refusal must still give the seat back.
  ClientSlot& slot = h.core().attachRelayed(relayed, {kVersion, "r", "visitor", "Visitor"});
  h.core().receive(slot, protocol::encodeRequest({"JoinRoom", 3, {{"name", "r"}}, {}}));
  EXPECT_EQ(relayed.replies().at(0).code, "ROOM_CLOSED");
  EXPECT_TRUE(relayed.closedWith.has_value());
  // The peer is a local object that the core was handed, so the slot is detached while it still
  // exists. The seat is not given back a second time: one release covers refusal and detach.
  h.core().detach(slot);
  EXPECT_EQ(newCalls(), (Calls{"release r"}));

  // Open but hidden: found by name, not by a random join.
  ASSERT_TRUE(h.call(a, "SetRoomFlags", {{"isOpen", true}, {"isVisible", false}}).ok);
  newCalls();
  // The double grants r again, and the room's node refuses it for being hidden. The join by name
  // just below passes with the same seat.
  EXPECT_EQ(h.call(b, "JoinRandomRoom").code, "NO_MATCH_FOUND");
  EXPECT_EQ(newCalls(), (Calls{"claim random", "release r"}));
  EXPECT_TRUE(h.call(b, "JoinRoom", {{"name", "r"}}).ok);
  // Only the join that worked was announced; the refused ones never reached the players.
  EXPECT_TRUE(a.peer.pushes("PlayerEntered").size() == 1u);
}

// The shared rooms answer off the loop: a join is answered once its claim is, and what the client
// sends meanwhile runs after it, in order, as on one node; a client gone before the answer gives back
// the seat claimed for it, and a room made for it is unlisted.
TEST_F(RoomsAsOneOfSeveralNodes, FramesSentWhileAClaimIsOnItsWayRunAfterItsAnswerInOrder) {
  TestClient& a = h.signIn("a");
  TestClient& b = h.signIn("b");
  ASSERT_TRUE(h.call(a, "CreateRoom", {{"name", "r"}, {"maxPlayers", 4}}).ok);
  // Set after CreateRoom, whose own answer would otherwise be held back too.
  shared.later = true;
  shared.seat = claimed("r", "here", true);
  newCalls();
  // Sent raw with fixed ids, as no reply can come before answerNow.
  h.sendRaw(b, protocol::encodeRequest({"JoinRoom", 1, {{"name", "r"}}, {}}));
  h.sendRaw(b, protocol::encodeRequest({"RaiseEvent", 2, {{"code", 7}}, {}}));
  h.sendRaw(b, protocol::encodeRequest({"LeaveRoom", 3, {}, {}}));
  EXPECT_TRUE(b.peer.frames.empty()) << "nothing is answered before the claim";
  EXPECT_EQ(newCalls(), (Calls{"claim r"}));
  // The one held answer completes the join and then lets the two waiting frames run. Had
  // RaiseEvent run ahead of it, b would have been in no room and been refused.
  shared.answerNow();
  const auto replies = b.peer.replies();
  ASSERT_EQ(replies.size(), 3u);
  for (std::size_t i = 0; i < replies.size(); ++i) {
    EXPECT_EQ(replies[i].re, static_cast<std::int64_t>(i + 1));
    EXPECT_TRUE(replies[i].ok) << replies[i].code;
  }
  EXPECT_EQ(a.peer.pushes("Event").size(), 1u);
  EXPECT_EQ(a.peer.pushes("PlayerLeft").size(), 1u);
  EXPECT_EQ(newCalls(), (Calls{"release r"}));

  // Answers are still held back, so both of these clients disconnect with theirs on the way.
  TestClient& gone = h.signIn("gone");
  h.sendRaw(gone, protocol::encodeRequest({"JoinRoom", 1, {{"name", "r"}}, {}}));
  h.disconnect(gone);
  TestClient& maker = h.signIn("maker");
  h.sendRaw(maker, protocol::encodeRequest({"CreateRoom", 1, {{"name", "made"}}, {}}));
  h.disconnect(maker);
  newCalls();
  shared.answerNow();
  // The answers run in the order they were asked for: the seat in r goes back first, then the room
  // of the departed maker is unlisted.
  EXPECT_EQ(newCalls(), (Calls{"release r", "unlist made"}));
  EXPECT_EQ(a.peer.pushes("PlayerEntered").size(), 1u) << "only b entered";
  EXPECT_EQ(h.core().roomCount(), 1u);
}

TEST_F(RoomsAsOneOfSeveralNodes, WithoutTheSharedStateANodeMatchesAndJoinsItsOwnRooms) {
  TestClient& a = h.signIn("a");
  TestClient& b = h.signIn("b");
  TestClient& c = h.signIn("c");
  ASSERT_TRUE(h.call(a, "CreateRoom", {{"name", "r"}, {"maxPlayers", 3}, {"props", {{"m", "k"}}}}).ok);
  // With this outcome the node falls back on its own rooms and applies the usual rules, including
  // the match on m.
  shared.seat = {SharedSeat::Outcome::Unreachable, {}, {}, false};
  EXPECT_TRUE(h.call(b, "JoinRandomRoom", {{"expected", {{"m", "k"}}}}).ok);
  EXPECT_TRUE(h.call(c, "JoinRoom", {{"name", "r"}}).ok);
  EXPECT_EQ(a.peer.pushes("PlayerEntered").size(), 2u);
  // Back with Redis, whose count of the room fell behind: the room still takes no more than three.
  TestClient& d = h.signIn("d");
  // Three players sit in a room for three, yet the directory grants a fourth seat; the room's own
  // count decides.
  shared.seat = claimed("r", "here", true);
  newCalls();
  EXPECT_EQ(h.call(d, "JoinRoom", {{"name", "r"}}).code, "ROOM_FULL");
  // Differs from a closed or hidden room, where the refused seat is released.
  EXPECT_EQ(newCalls(), (Calls{"claim r"})) << "the seat claimed stays counted, as the room is full";
}

TEST_F(RoomsAsOneOfSeveralNodes, TheLobbyListsTheDirectorysRoomsAndHearsItsAnnouncementsOnly) {
  TestClient& viewer = h.signIn("viewer");
  TestClient& a = h.signIn("a");
  // A room this node does not have, so the first list must come from the directory.
  shared.listed = {json::object{{"name", "elsewhere"}, {"playerCount", 2}, {"maxPlayers", 4}, {"props", json::object{}}}};
  ASSERT_TRUE(h.call(viewer, "JoinLobby").ok);
  EXPECT_EQ(viewer.peer.pushes("RoomListChanged").at(0).at("updated").as_array().size(), 1u);
  viewer.peer.frames.clear();
  ASSERT_TRUE(h.call(a, "CreateRoom", {{"name", "r"}}).ok);
  EXPECT_TRUE(viewer.peer.frames.empty()) << "a room of this node is announced by the directory, like any other";
  // Stands in for the directory's announcements, which reach the lobby through these two calls.
  h.core().roomListed(kVersion, {{"name", "r"}, {"playerCount", 1}, {"maxPlayers", 0}, {"props", json::object{}}});
  h.core().roomUnlisted(kVersion, "elsewhere");
  h.core().roomListed("another-version", {{"name", "x"}});
  const auto list = viewer.peer.pushes("RoomListChanged");
  // Two and not three: the viewer hears nothing of a room under another version.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].at("updated").at(0).at("name"), "r");
  EXPECT_EQ(list[1].at("removed"), (json::array{"elsewhere"}));
}

TEST_F(RoomsAsOneOfSeveralNodes, ASeatInAnotherNodesRoomIsReachedByRelayUntilTheClientLeaves) {
  TestClient& a = h.signIn("a");
  ASSERT_TRUE(h.call(a, "JoinLobby").ok);
  a.peer.frames.clear();
  newCalls();
  shared.seat = claimed("far", "node-b", false);
  // Passed straight to the core, because the double's relay never brings a reply.
  h.core().receive(*a.slot, protocol::encodeRequest({"JoinRoom", 5, {{"name", "far"}}, {}}));
  EXPECT_EQ(newCalls(), (Calls{"claim far", "open node-b far a JoinRoom"}));
  EXPECT_TRUE(a.peer.frames.empty()) << "the answer comes from the room's node";
  // The client stays in the lobby until the other node has let it in; only then is it told that it
  // left.
  h.core().relayEntered(41);
  EXPECT_EQ(a.peer.kinds(), (std::vector<std::string>{"LeftLobby"}));
  // Although the room is elsewhere, this node knows the client is in one and refuses by itself.
  EXPECT_EQ(h.call(a, "JoinLobby").code, "ALREADY_IN_ROOM");
  EXPECT_EQ(h.call(a, "CreateRoom").code, "ALREADY_IN_ROOM");
  h.core().receive(*a.slot, protocol::encodeRequest({"RaiseEvent", 6, {{"code", 1}}, {}}));
  h.core().receive(*a.slot, protocol::encodeRequest({"SetRoomFlags", 7, {{"isOpen", false}}, {}}));
  EXPECT_EQ(newCalls(), (Calls{"relay 41 RaiseEvent", "relay 41 SetRoomFlags"}));
  a.peer.frames.clear();
  // Leaving is answered here and closes the link; no LeaveRoom is relayed.
  ASSERT_TRUE(h.call(a, "LeaveRoom").ok);
  EXPECT_EQ(a.peer.kinds(), (std::vector<std::string>{"reply", "ConnectedToMaster"}));
  EXPECT_EQ(newCalls(), (Calls{"close 41"}));
  EXPECT_EQ(h.call(a, "RaiseEvent", {{"code", 1}}).code, "NOT_IN_ROOM");
}

TEST_F(RoomsAsOneOfSeveralNodes, AClientWhoseRoomsNodeDiedStaysAloneInItUntilItLeaves) {
  TestClient& a = h.signIn("a");
  shared.seat = claimed("far", "node-b", false);
  h.core().receive(*a.slot, protocol::encodeRequest({"JoinRandomRoom", 5, {}, {}}));
  h.core().relayEntered(41);
  // The link ended after the entry, so the client keeps its place in the room instead of being put
  // out.
  h.core().relayEnded(41, true);
  newCalls();
  a.peer.frames.clear();
  // From here on this node answers in place of the lost one, and the client gets its own property
  // change back as in any room.
  EXPECT_TRUE(h.call(a, "RaiseEvent", {{"code", 1}}).ok);
  EXPECT_TRUE(h.call(a, "SetRoomProperties", {{"props", {{"turn", 3}}}}).ok);
  EXPECT_EQ(a.peer.pushes("RoomPropertiesChanged").at(0).at("props"), (json::object{{"turn", 3}}));
  EXPECT_EQ(h.call(a, "JoinRoom", {{"name", "far"}}).code, "ALREADY_IN_ROOM");
  EXPECT_TRUE(h.call(a, "LeaveRoom").ok);
  EXPECT_EQ(newCalls(), Calls{}) << "nothing is relayed to a node that is gone";
  // Once it has left, the client is free to go on as usual.
  EXPECT_TRUE(h.call(a, "JoinLobby").ok);
}

// A failed entry (the room went between claim and arrival) puts the client back where it was.
TEST_F(RoomsAsOneOfSeveralNodes, AClientWhoseRelayedEntryFailedIsBackInTheLobby) {
  TestClient& a = h.signIn("a");
  ASSERT_TRUE(h.call(a, "JoinLobby").ok);
  shared.seat = claimed("far", "node-b", false);
  h.core().receive(*a.slot, protocol::encodeRequest({"JoinRoom", 5, {{"name", "far"}}, {}}));
  // No relayEntered came before, so the entry failed and the client is in no room.
  h.core().relayEnded(41, false);
  // Passes only for a client still in the lobby, which shows that the attempt did not take it out.
  EXPECT_TRUE(h.call(a, "LeaveLobby").ok);
  EXPECT_EQ(h.call(a, "LeaveRoom").code, "NOT_IN_ROOM");
}

TEST_F(RoomsAsOneOfSeveralNodes, APlayerRelayedHereEntersTheRoomItsNodeClaimedWhateverItAsked) {
  TestClient& owner = h.signIn("owner");
  ASSERT_TRUE(h.call(owner, "CreateRoom", {{"name", "r"}, {"props", {{"m", "k"}}}}).ok);
  newCalls();
  RecordingPeer relayed;
  ClientSlot& slot = h.core().attachRelayed(relayed, {kVersion, "r", "visitor", "Visitor"});
  // The room has m set to k and the request expects other, so a fresh search would find nothing.
  // The room named in attachRelayed decides instead.
  h.core().receive(slot, protocol::encodeRequest({"JoinRandomRoom", 3, {{"expected", {{"m", "other"}}}}, {}}));
  ASSERT_EQ(relayed.replies().size(), 1u);
  EXPECT_TRUE(relayed.replies()[0].ok);
  EXPECT_EQ(relayed.replies()[0].body.at("room").at("name"), "r");
  EXPECT_EQ(owner.peer.pushes("PlayerEntered").at(0).at("player").at("nickname"), "Visitor");
  EXPECT_EQ(newCalls(), Calls{}) << "the seat was claimed by the visitor's node";
  // Detaching counts as leaving. The owner stays, so one seat is released and the room remains
  // listed.
  h.core().detach(slot);
  EXPECT_EQ(owner.peer.pushes("PlayerLeft").at(0).at("userId"), "visitor");
  EXPECT_EQ(newCalls(), (Calls{"release r"}));

  RecordingPeer late;
  ClientSlot& lateSlot = h.core().attachRelayed(late, {kVersion, "gone", "late", "Late"});
  h.core().receive(lateSlot, protocol::encodeRequest({"JoinRandomRoom", 3, {}, {}}));
  // The refusal suits the request: a random join for a room that is gone reads NO_MATCH_FOUND, not
  // ROOM_NOT_FOUND.
  EXPECT_EQ(late.replies().at(0).code, "NO_MATCH_FOUND");
  EXPECT_TRUE(late.closedWith.has_value()) << "a relay that entered nothing is ended";
  h.core().detach(lateSlot);
}

}  // namespace
}  // namespace server::test
