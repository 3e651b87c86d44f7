// Several ludo-server nodes sharing one PostgreSQL and one Redis, all started by this binary on
// loopback: what one node writes or announces, another reads or delivers; players signed in on
// different nodes share one lobby and meet in rooms, whichever node a room lives on; and the users
// and rooms of a node killed with kill -9 are gone for everyone within the heartbeat timeout.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "loopback_support.h"
#include "postgres_test_server.h"
#include "redis_test_server.h"
#include "server/cluster/redis_connection.h"
#include "server/cluster/redis_subscriber.h"
#include "support/headless_client.h"

namespace server::test {
namespace {

using server_test::PostgresTestServer;
using server_test::RedisTestServer;

constexpr const char* kChatApp = "9a1e4b2c-3d5f-4e6a-8b7c-1d2e3f4a5b60";
constexpr const char* kSharedSecret = "a-token-secret-every-node-of-this-test-shares";

// A player signed up through a node and connected to that node's room service.
struct RoomsPlayer {
  Player account;
  std::unique_ptr<WsClient> rooms;
  WsClient* operator->() const { return rooms.get(); }
};

RoomsPlayer roomsPlayer(unsigned short port, const std::string& customId, bool joinLobby = true) {
  RoomsPlayer p{signUp(port, customId), nullptr};
  p.rooms = std::make_unique<WsClient>(port, "/rooms");
  EXPECT_TRUE(p->call("Authenticate", auth(p.account)).ok);
  EXPECT_TRUE(p->push("ConnectedToMaster"));
  if (joinLobby) {
    EXPECT_TRUE(p->call("JoinLobby").ok);
    EXPECT_TRUE(p->push("JoinedLobby"));
  }
  return p;
}

// A lobby's room list as its pushes build it: entries by room name.
class LobbyList {
 public:
  explicit LobbyList(WsClient& client) : client_(client) {}
  // Applies list pushes until done holds for the list; false when the pushes stopped first.
  bool until(const std::function<bool(const std::map<std::string, json::object>&)>& done) {
    while (!done(rooms_)) {
      const auto changed = client_.push("RoomListChanged");
      if (!changed) return false;
      for (const json::value& room : changed->at("updated").as_array()) {
        rooms_[std::string(room.at("name").as_string())] = room.as_object();
      }
      for (const json::value& name : changed->at("removed").as_array()) rooms_.erase(std::string(name.as_string()));
    }
    return true;
  }
  bool untilListed(const std::string& name, std::int64_t players) {
    return until([&](const auto& rooms) { return rooms.contains(name) && rooms.at(name).at("playerCount") == players; });
  }
  bool untilGone(const std::string& name) {
    return until([&](const auto& rooms) { return !rooms.contains(name); });
  }
  const std::map<std::string, json::object>& rooms() const { return rooms_; }

 private:
  WsClient& client_;
  std::map<std::string, json::object> rooms_;
};

std::vector<std::string> userIdsIn(const protocol::Reply& joined) {
  std::vector<std::string> ids;
  for (const json::value& p : joined.body.at("players").as_array()) ids.emplace_back(p.at("userId").as_string());
  return ids;
}

json::object privateRoom(const std::string& code) {
  return {{"name", code}, {"maxPlayers", 4}, {"props", {{"pc", 500}, {"rt", 1}}}, {"lobbyProps", {"pc", "rt"}}};
}

// The next status update that shows status. A node hears of a status change through Redis a moment
// after the change, so a watcher who asked for the status in between may hear it twice; what it hears
// last is the newest.
std::optional<json::object> statusReaching(WsClient& client, int status) {
  for (auto update = client.push("StatusUpdate"); update; update = client.push("StatusUpdate")) {
    if (update->at("status") == status) return update;
  }
  return std::nullopt;
}

class SeveralNodes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (PostgresTestServer::unavailable() || RedisTestServer::unavailable()) return;
    database_ = new std::string(PostgresTestServer::shared().freshDatabase());
    for (int i = 0; i < 3; ++i) nodes_.push_back(startNode("node-" + std::to_string(i)).release());
  }
  static void TearDownTestSuite() {
    for (ServerProcess* node : nodes_) delete node;
    nodes_.clear();
    delete database_;
    database_ = nullptr;
  }
  void SetUp() override {
    if (auto why = PostgresTestServer::unavailable()) GTEST_SKIP() << *why;
    if (auto why = RedisTestServer::unavailable()) GTEST_SKIP() << *why;
    ASSERT_EQ(nodes_.size(), 3u);
  }

  // A node on the shared database and Redis, beating every 0.2 s and given up after the timeout;
  // the test's many players all sign up from one address.
  static std::unique_ptr<ServerProcess> startNode(const std::string& id, const std::string& heartbeatTimeout = "1") {
    return std::make_unique<ServerProcess>(std::vector<std::string>{
        "--storage", *database_, "--redis", RedisTestServer::shared().address(), "--node-id", id, "--token-secret",
        kSharedSecret, "--heartbeat-interval", "0.2", "--heartbeat-timeout", heartbeatTimeout,
        "--address-account-rate", "0"});
  }
  static unsigned short port(int node) { return nodes_[static_cast<std::size_t>(node)]->port(); }

  static std::string* database_;
  static std::vector<ServerProcess*> nodes_;
};
std::string* SeveralNodes::database_ = nullptr;
std::vector<ServerProcess*> SeveralNodes::nodes_;

TEST_F(SeveralNodes, DataWrittenThroughOneNodeIsReadThroughAnotherWithTheSameSession) {
  const Player ann = signUp(port(0), "nodes-ann");
  const HttpAnswer written = backendCall(port(0), "UpdateUserData", {{"data", {{"Coins", "5000"}}}}, ann.ticket);
  ASSERT_EQ(written.body.at("ok"), true) << json::serialize(written.body);
  for (int node : {1, 2}) {
    const HttpAnswer read = backendCall(port(node), "GetUserData", {{"keys", {"Coins"}}}, ann.ticket);
    ASSERT_EQ(read.body.at("ok"), true) << json::serialize(read.body);
    EXPECT_EQ(read.body.at("body").at("data").at("Coins"), "5000") << "node " << node;
  }
  EXPECT_EQ(signUp(port(2), "nodes-ann").id, ann.id);
}

TEST_F(SeveralNodes, AFriendsStatusAndAPrivateMessageCrossNodes) {
  Player fay = signUp(port(0), "nodes-fay");
  Player gus = signUp(port(1), "nodes-gus");
  fay.token = roomToken(port(2), fay);  // a token of one node is good on every node
  gus.token = roomToken(port(0), gus);
  WsClient f(port(0), "/chat");
  WsClient g(port(1), "/chat");
  ASSERT_TRUE(f.call("Authenticate", auth(fay, kChatApp)).ok);
  ASSERT_TRUE(g.call("Authenticate", auth(gus, kChatApp)).ok);
  ASSERT_TRUE(g.call("SetStatus", {{"status", 1}}).ok);
  ASSERT_TRUE(f.call("AddFriends", {{"userIds", {gus.id, "nobody"}}}).ok);
  EXPECT_EQ(f.push("StatusUpdate")->at("status"), 1);
  EXPECT_EQ(f.push("StatusUpdate")->at("status"), 0);
  ASSERT_TRUE(g.call("SetStatus", {{"status", 2}, {"message", "playing"}}).ok);
  const auto playing = statusReaching(f, 2);
  ASSERT_TRUE(playing);
  EXPECT_EQ(playing->at("userId"), json::value(gus.id));
  EXPECT_EQ(playing->at("message"), "playing");

  const auto sent = f.call("SendPrivateMessage", {{"to", gus.id}, {"message", "INVITE_TO_PLAY_PRIVATE;Fay;500;01234567"}});
  ASSERT_TRUE(sent.ok);
  EXPECT_EQ(sent.body.at("delivered"), true);
  const auto message = g.push("PrivateMessage");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->at("sender"), json::value(fay.id));
  EXPECT_EQ(message->at("message"), "INVITE_TO_PLAY_PRIVATE;Fay;500;01234567");
  EXPECT_EQ(f.call("SendPrivateMessage", {{"to", "nobody"}, {"message", "hi"}}).body.at("delivered"), false);

  g.stream().close(websocket::close_code::normal);
  const auto gone = statusReaching(f, 0);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->at("userId"), json::value(gus.id));
}

// A user's second chat connection, on another node, ends the first as a second one on the same node
// would: the first is closed, its watchers hear the status it showed end, and private messages reach
// the new connection.
TEST_F(SeveralNodes, AUsersSecondChatConnectionOnAnotherNodeEndsTheFirst) {
  Player una = signUp(port(0), "nodes-una");
  Player vic = signUp(port(1), "nodes-vic");
  WsClient first(port(0), "/chat");
  ASSERT_TRUE(first.call("Authenticate", auth(una, kChatApp)).ok);
  ASSERT_TRUE(first.call("SetStatus", {{"status", 2}}).ok);
  WsClient v(port(1), "/chat");
  ASSERT_TRUE(v.call("Authenticate", auth(vic, kChatApp)).ok);
  ASSERT_TRUE(v.call("AddFriends", {{"userIds", {una.id}}}).ok);
  ASSERT_TRUE(statusReaching(v, 2));

  WsClient second(port(2), "/chat");
  ASSERT_TRUE(second.call("Authenticate", auth(una, kChatApp)).ok);
  // Read only once the node said it ended the connection: a read on a connection left open never ends.
  ASSERT_FALSE(nodes_[0]->waitForLine("(" + una.id + ") dropped: signed in elsewhere").empty())
      << "the first connection was kept";
  first.awaitClose();
  EXPECT_EQ(first.closedBy(), websocket::error::closed);
  EXPECT_TRUE(statusReaching(v, 0));
  const auto sent = v.call("SendPrivateMessage", {{"to", una.id}, {"message", "hi"}});
  EXPECT_EQ(sent.body.at("delivered"), true);
  const auto message = second.push("PrivateMessage");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->at("message"), "hi");
}

TEST_F(SeveralNodes, AKilledNodesUsersGoOfflineForTheOthersWhoCarryOn) {
  auto doomed = startNode("node-doomed");
  Player hal = signUp(doomed->port(), "nodes-hal");
  Player ivy = signUp(port(0), "nodes-ivy");
  WsClient h(doomed->port(), "/chat");
  WsClient i(port(0), "/chat");
  ASSERT_TRUE(h.call("Authenticate", auth(hal, kChatApp)).ok);
  ASSERT_TRUE(h.call("SetStatus", {{"status", 1}}).ok);
  ASSERT_TRUE(i.call("Authenticate", auth(ivy, kChatApp)).ok);
  ASSERT_TRUE(i.call("AddFriends", {{"userIds", {hal.id}}}).ok);
  EXPECT_EQ(i.push("StatusUpdate")->at("status"), 1);

  ::kill(doomed->pid(), SIGKILL);
  const auto offline = statusReaching(i, 0);  // within the heartbeat timeout and one sweep
  ASSERT_TRUE(offline) << "the killed node's user was never reported offline";
  EXPECT_EQ(offline->at("userId"), json::value(hal.id));
  EXPECT_EQ(i.call("SendPrivateMessage", {{"to", hal.id}, {"message", "hi"}}).body.at("delivered"), false);
  EXPECT_TRUE(i.call("SetStatus", {{"status", 1}}).ok);
  const Player jon = signUp(port(1), "nodes-jon");
  EXPECT_FALSE(jon.id.empty());
}

TEST_F(SeveralNodes, PlayersOnDifferentNodesSeeOneLobbyList) {
  RoomsPlayer ann = roomsPlayer(port(0), "lobby-ann", false);
  RoomsPlayer bob = roomsPlayer(port(1), "lobby-bob", false);
  RoomsPlayer cat = roomsPlayer(port(2), "lobby-cat");
  RoomsPlayer dan = roomsPlayer(port(2), "lobby-dan", false);
  LobbyList list(*cat.rooms);
  ASSERT_TRUE(ann->call("CreateRoom", {{"name", "lobby-a"}, {"maxPlayers", 4}, {"props", {{"m", "ClassicFourPlayer500"}, {"bt", "1;2"}}}, {"lobbyProps", {"m"}}}).ok);
  ASSERT_TRUE(bob->call("CreateRoom", {{"name", "lobby-b"}, {"maxPlayers", 2}}).ok);
  ASSERT_TRUE(list.untilListed("lobby-a", 1));
  ASSERT_TRUE(list.untilListed("lobby-b", 1));
  EXPECT_EQ(list.rooms().at("lobby-a"), (json::object{{"name", "lobby-a"}, {"playerCount", 1}, {"maxPlayers", 4}, {"props", {{"m", "ClassicFourPlayer500"}}}}));

  ASSERT_TRUE(dan->call("JoinRoom", {{"name", "lobby-a"}}).ok);  // from node 2 into node 0's room
  EXPECT_TRUE(list.untilListed("lobby-a", 2));
  ASSERT_TRUE(ann->call("SetRoomProperties", {{"props", {{"m", "ClassicFourPlayer1000"}}}}).ok);
  EXPECT_TRUE(list.until([](const auto& rooms) { return rooms.at("lobby-a").at("props").at("m") == "ClassicFourPlayer1000"; }));
  ASSERT_TRUE(ann->call("SetRoomFlags", {{"isVisible", false}}).ok);
  EXPECT_TRUE(list.untilGone("lobby-a"));
  ASSERT_TRUE(bob->call("LeaveRoom").ok);
  EXPECT_TRUE(list.untilGone("lobby-b"));

  // One who joins the lobby later, on yet another node, reads the same list from the directory.
  ASSERT_TRUE(ann->call("SetRoomFlags", {{"isVisible", true}}).ok);
  RoomsPlayer eve = roomsPlayer(port(1), "lobby-eve");
  LobbyList late(*eve.rooms);
  EXPECT_TRUE(late.untilListed("lobby-a", 2));
  EXPECT_FALSE(late.rooms().contains("lobby-b"));
}

TEST_F(SeveralNodes, TwoPlayersOnDifferentNodesChoosingOneTableMeetAndHearEachOtherInOrder) {
  const json::object table{{"m", "QuickTwoPlayer10000"}};
  RoomsPlayer fay = roomsPlayer(port(0), "table-fay");
  RoomsPlayer gus = roomsPlayer(port(1), "table-gus");
  EXPECT_EQ(fay->call("JoinRandomRoom", {{"expected", table}}).code, "NO_MATCH_FOUND");
  const auto created = fay->call("CreateRoom", {{"maxPlayers", 2}, {"props", {{"m", "QuickTwoPlayer10000"}, {"fp", 1}}}, {"lobbyProps", {"m", "v"}}});
  ASSERT_TRUE(created.ok);
  const auto joined = gus->call("JoinRandomRoom", {{"expected", table}});
  ASSERT_TRUE(joined.ok) << joined.code;
  EXPECT_TRUE(gus->push("LeftLobby"));
  EXPECT_EQ(joined.body.at("room").at("name"), created.body.at("room").at("name"));
  EXPECT_EQ(joined.body.at("room").at("props").at("fp"), 1);
  EXPECT_EQ(userIdsIn(joined), (std::vector<std::string>{fay.account.id, gus.account.id}));
  const auto entered = fay->push("PlayerEntered");
  ASSERT_TRUE(entered);
  EXPECT_EQ(entered->at("player").at("userId"), json::value(gus.account.id));
  const auto fayActor = created.body.at("actor");
  const auto gusActor = joined.body.at("actor");

  // Events both ways, sent without waiting, arrive whole and in order with the sender set by the server.
  constexpr int kEvents = 40;
  for (int i = 0; i < kEvents; ++i) {
    gus->send("RaiseEvent", {{"code", 2}, {"content", "move;" + std::to_string(i)}});
    fay->send("RaiseEvent", {{"code", 3}, {"content", i}});
  }
  for (int i = 0; i < kEvents; ++i) {
    const auto atFay = fay->push("Event");
    ASSERT_TRUE(atFay) << "event " << i;
    EXPECT_EQ(atFay->at("content"), json::value("move;" + std::to_string(i)));
    EXPECT_EQ(atFay->at("sender"), gusActor);
    const auto atGus = gus->push("Event");
    ASSERT_TRUE(atGus) << "event " << i;
    EXPECT_EQ(atGus->at("content"), i);
    EXPECT_EQ(atGus->at("code"), 3);
    EXPECT_EQ(atGus->at("sender"), fayActor);
  }
  ASSERT_TRUE(gus->call("SetRoomProperties", {{"props", {{"turn", 2}}}}).ok);
  EXPECT_EQ(fay->push("RoomPropertiesChanged")->at("props"), (json::object{{"turn", 2}}));
  EXPECT_EQ(gus->push("RoomPropertiesChanged")->at("props"), (json::object{{"turn", 2}}));
  ASSERT_TRUE(fay->call("SetRoomFlags", {{"isOpen", false}, {"isVisible", false}}).ok);
  EXPECT_EQ(gus->push("RoomFlagsChanged")->at("isOpen"), false);
  EXPECT_EQ(gus->call("JoinLobby").code, "ALREADY_IN_ROOM");

  ASSERT_TRUE(gus->call("LeaveRoom").ok);
  EXPECT_TRUE(gus->push("ConnectedToMaster"));
  const auto left = fay->push("PlayerLeft");
  ASSERT_TRUE(left);
  EXPECT_EQ(left->at("userId"), json::value(gus.account.id));
  EXPECT_EQ(gus->call("RaiseEvent", {{"code", 1}}).code, "NOT_IN_ROOM");
  EXPECT_TRUE(gus->call("JoinLobby").ok);
}

TEST_F(SeveralNodes, APrivateRoomMadeOnOneNodeIsJoinedByItsCodeThroughTheOthers) {
  RoomsPlayer hal = roomsPlayer(port(1), "code-hal", false);
  RoomsPlayer ivy = roomsPlayer(port(2), "code-ivy");
  RoomsPlayer jon = roomsPlayer(port(0), "code-jon", false);
  const auto created = hal->call("CreateRoom", privateRoom("04711235"));
  ASSERT_TRUE(created.ok);
  // The code is looked up in the lobby list first, as the game does.
  LobbyList list(*ivy.rooms);
  ASSERT_TRUE(list.untilListed("04711235", 1));
  EXPECT_EQ(list.rooms().at("04711235").at("props"), (json::object{{"pc", 500}, {"rt", 1}}));
  EXPECT_EQ(jon->call("CreateRoom", privateRoom("04711235")).code, "ROOM_NAME_TAKEN");
  EXPECT_EQ(ivy->call("JoinRoom", {{"name", "04711236"}}).code, "ROOM_NOT_FOUND");
  const auto ivyIn = ivy->call("JoinRoom", {{"name", "04711235"}});
  ASSERT_TRUE(ivyIn.ok) << ivyIn.code;
  EXPECT_EQ(ivyIn.body.at("room").at("props").at("pc"), 500);
  const auto jonIn = jon->call("JoinRoom", {{"name", "04711235"}});
  ASSERT_TRUE(jonIn.ok) << jonIn.code;
  EXPECT_EQ(userIdsIn(jonIn), (std::vector<std::string>{hal.account.id, ivy.account.id, jon.account.id}));
  EXPECT_EQ(ivy->push("PlayerEntered")->at("player").at("userId"), json::value(jon.account.id));
  RoomsPlayer lee = roomsPlayer(port(2), "code-lee", false);  // a second player relayed from ivy's node
  ASSERT_TRUE(lee->call("JoinRoom", {{"name", "04711235"}}).ok);
  EXPECT_EQ(ivy->push("PlayerEntered")->at("player").at("userId"), json::value(lee.account.id));
  EXPECT_EQ(jon->push("PlayerEntered")->at("player").at("userId"), json::value(lee.account.id));
  for (int i = 0; i < 20; ++i) jon->send("RaiseEvent", {{"code", 5}, {"content", i}});
  for (RoomsPlayer* p : {&hal, &ivy, &lee}) {
    for (int i = 0; i < 20; ++i) {
      const auto event = (*p)->push("Event");
      ASSERT_TRUE(event) << "event " << i;
      EXPECT_EQ(event->at("content"), i);
      EXPECT_EQ(event->at("sender"), jonIn.body.at("actor"));
    }
  }

  // The master's connection ends on its node: the players relayed from the other two hear it.
  hal.rooms.reset();
  for (RoomsPlayer* p : {&ivy, &jon, &lee}) {
    const auto left = (*p)->push("PlayerLeft");
    ASSERT_TRUE(left);
    EXPECT_EQ(left->at("userId"), json::value(hal.account.id));
    EXPECT_EQ((*p)->push("MasterClientSwitched")->at("actor"), ivyIn.body.at("actor"));
  }
  ASSERT_TRUE(ivy->call("SetRoomFlags", {{"isOpen", false}}).ok);
  RoomsPlayer kim = roomsPlayer(port(1), "code-kim", false);
  EXPECT_EQ(kim->call("JoinRoom", {{"name", "04711235"}}).code, "ROOM_CLOSED");
}

// The racers' requests go out before any answer is read, so that the three nodes claim at once.
TEST_F(SeveralNodes, TwentyPlayersRacingThroughThreeNodesForTheLastSeatGiveItToExactlyOne) {
  RoomsPlayer owner = roomsPlayer(port(0), "race-owner", false);
  ASSERT_TRUE(owner->call("CreateRoom", {{"name", "race"}, {"maxPlayers", 4}, {"props", {{"m", "race-table"}}}}).ok);
  RoomsPlayer second = roomsPlayer(port(1), "race-second", false);
  RoomsPlayer third = roomsPlayer(port(2), "race-third", false);
  ASSERT_TRUE(second->call("JoinRoom", {{"name", "race"}}).ok);
  ASSERT_TRUE(third->call("JoinRandomRoom", {{"expected", {{"m", "race-table"}}}}).ok);
  std::vector<RoomsPlayer> racers;
  for (int i = 0; i < 20; ++i) racers.push_back(roomsPlayer(port(i % 3), "racer-" + std::to_string(i), false));
  for (int i = 0; i < 20; ++i) {
    if (i % 2 == 0) {
      racers[i]->send("JoinRoom", {{"name", "race"}}, 1);
    } else {
      racers[i]->send("JoinRandomRoom", {{"expected", {{"m", "race-table"}}}}, 1);
    }
  }
  std::vector<std::string> winners;
  for (int i = 0; i < 20; ++i) {
    const protocol::Reply reply = racers[i]->replyTo(1);
    if (reply.ok) {
      winners.push_back(racers[i].account.id);
      EXPECT_EQ(userIdsIn(reply).size(), 4u);
    } else {
      EXPECT_EQ(reply.code, i % 2 == 0 ? "ROOM_FULL" : "NO_MATCH_FOUND") << "racer " << i;
    }
  }
  ASSERT_EQ(winners.size(), 1u);
  for (RoomsPlayer* p : {&owner, &second, &third}) {
    std::vector<std::string> entered;
    for (auto e = (*p)->push("PlayerEntered"); e; e = (*p)->push("PlayerEntered")) {
      entered.emplace_back(e->at("player").at("userId").as_string());
      if (entered.back() == winners.front()) break;
    }
    EXPECT_EQ(entered.back(), winners.front());
  }
}

// A node killed with kill -9 takes its rooms with it: players relayed into them from the other
// nodes hear everybody else leave, the lobbies drop its rooms, and the players it relayed into rooms
// of the others leave those rooms; the other nodes carry on.
TEST_F(SeveralNodes, AKilledNodesRoomsAndPlayersAreGoneForTheOthersWhoCarryOn) {
  auto doomed = startNode("node-doomed-rooms");
  RoomsPlayer lee = roomsPlayer(port(2), "kill-lee");
  LobbyList list(*lee.rooms);
  RoomsPlayer ivy = roomsPlayer(doomed->port(), "kill-ivy", false);
  RoomsPlayer jon = roomsPlayer(port(0), "kill-jon", false);
  RoomsPlayer kim = roomsPlayer(port(1), "kill-kim", false);
  ASSERT_TRUE(ivy->call("CreateRoom", {{"name", "doomed-room"}, {"maxPlayers", 4}}).ok);
  const auto jonIn = jon->call("JoinRoom", {{"name", "doomed-room"}});
  ASSERT_TRUE(jonIn.ok) << jonIn.code;
  const auto kimIn = kim->call("JoinRoom", {{"name", "doomed-room"}});
  ASSERT_TRUE(kimIn.ok) << kimIn.code;
  ASSERT_TRUE(list.untilListed("doomed-room", 3));
  RoomsPlayer ned = roomsPlayer(port(0), "kill-ned", false);
  RoomsPlayer mia = roomsPlayer(doomed->port(), "kill-mia", false);
  ASSERT_TRUE(ned->call("CreateRoom", {{"name", "surviving-room"}, {"maxPlayers", 4}}).ok);
  ASSERT_TRUE(mia->call("JoinRoom", {{"name", "surviving-room"}}).ok);
  ASSERT_TRUE(ned->push("PlayerEntered"));
  ASSERT_TRUE(list.untilListed("surviving-room", 2));

  ::kill(doomed->pid(), SIGKILL);
  const auto jonActor = jonIn.body.at("actor");
  const auto kimActor = kimIn.body.at("actor");
  // As on one node if ivy, then kim, had disconnected (jon's view), or ivy, then jon (kim's view).
  const auto ivyLeft = jon->push("PlayerLeft");
  ASSERT_TRUE(ivyLeft) << "a player relayed into the killed node's room was never told";
  EXPECT_EQ(ivyLeft->at("userId"), json::value(ivy.account.id));
  EXPECT_EQ(jon->push("MasterClientSwitched")->at("actor"), jonActor);
  EXPECT_EQ(jon->push("PlayerLeft")->at("userId"), json::value(kim.account.id));
  EXPECT_EQ(kim->push("PlayerLeft")->at("userId"), json::value(ivy.account.id));
  EXPECT_EQ(kim->push("MasterClientSwitched")->at("actor"), jonActor);
  EXPECT_EQ(kim->push("PlayerLeft")->at("userId"), json::value(jon.account.id));
  EXPECT_EQ(kim->push("MasterClientSwitched")->at("actor"), kimActor);
  EXPECT_EQ(ned->push("PlayerLeft")->at("userId"), json::value(mia.account.id));
  EXPECT_TRUE(list.untilGone("doomed-room"));
  EXPECT_TRUE(list.untilListed("surviving-room", 1));

  // Alone in a room that is gone, a player still plays it out and leaves it; then it carries on.
  EXPECT_TRUE(jon->call("RaiseEvent", {{"code", 1}, {"content", "alone"}}).ok);
  ASSERT_TRUE(jon->call("LeaveRoom").ok);
  EXPECT_TRUE(jon->push("ConnectedToMaster"));
  EXPECT_EQ(jon->call("JoinRoom", {{"name", "doomed-room"}}).code, "ROOM_NOT_FOUND");
  const auto rejoined = jon->call("JoinRoom", {{"name", "surviving-room"}});
  ASSERT_TRUE(rejoined.ok) << rejoined.code;
  EXPECT_EQ(userIdsIn(rejoined), (std::vector<std::string>{ned.account.id, jon.account.id}));
  ASSERT_TRUE(kim->call("LeaveRoom").ok);
  EXPECT_TRUE(kim->call("CreateRoom", {{"name", "doomed-room"}}).ok);  // the name is free again
}

// A node stopped by SIGTERM ends its own players' connections first: players relayed into its rooms
// from other nodes hear them leave, and the room leaves the lobby once the node is gone.
TEST_F(SeveralNodes, ANodeStoppedBySigtermLetsItsRelayedPlayersHearTheOthersLeave) {
  auto stopping = startNode("node-stopping");
  RoomsPlayer watcher = roomsPlayer(port(1), "stop-watcher");
  LobbyList list(*watcher.rooms);
  RoomsPlayer owner = roomsPlayer(stopping->port(), "stop-owner", false);
  RoomsPlayer guest = roomsPlayer(port(0), "stop-guest", false);
  ASSERT_TRUE(owner->call("CreateRoom", {{"name", "stopping-room"}, {"maxPlayers", 4}}).ok);
  const auto in = guest->call("JoinRoom", {{"name", "stopping-room"}});
  ASSERT_TRUE(in.ok) << in.code;
  ASSERT_TRUE(list.untilListed("stopping-room", 2));

  EXPECT_EQ(stopping->terminate(), 0);
  const auto left = guest->push("PlayerLeft");
  ASSERT_TRUE(left);
  EXPECT_EQ(left->at("userId"), json::value(owner.account.id));
  EXPECT_EQ(guest->push("MasterClientSwitched")->at("actor"), in.body.at("actor"));
  EXPECT_TRUE(list.untilGone("stopping-room"));
  ASSERT_TRUE(guest->call("LeaveRoom").ok);
  EXPECT_TRUE(guest->call("JoinLobby").ok);
}

// When a node's subscription breaks (here: Redis drops every subscriber), frames relayed meanwhile
// may be lost, so relayed players are disconnected on both sides as a lost connection would be; the
// nodes subscribe again at their next beat and relay as before.
TEST_F(SeveralNodes, RelayedPlayersAreDisconnectedWhenTheirFramesMayHaveBeenLostAndTheNodesCarryOn) {
  RoomsPlayer owner = roomsPlayer(port(0), "lost-owner", false);
  RoomsPlayer guest = roomsPlayer(port(1), "lost-guest", false);
  ASSERT_TRUE(owner->call("CreateRoom", {{"name", "lost-room"}, {"maxPlayers", 4}}).ok);
  ASSERT_TRUE(guest->call("JoinRoom", {{"name", "lost-room"}}).ok);
  ASSERT_TRUE(owner->push("PlayerEntered"));

  std::string error;
  RedisConnection redis(RedisAddress::parse(RedisTestServer::shared().address(), &error), std::chrono::seconds(2));
  redis.command({"CLIENT", "KILL", "TYPE", "pubsub"});
  // Read only once the node said it ended the link: a read on a connection left open never ends.
  ASSERT_FALSE(nodes_[1]->waitForLine("relayed players disconnected").empty());
  guest->awaitClose();
  EXPECT_EQ(guest->closedBy(), websocket::error::closed) << "the relayed player's connection was ended";
  const auto left = owner->push("PlayerLeft");
  ASSERT_TRUE(left);
  EXPECT_EQ(left->at("userId"), json::value(guest.account.id));

  RoomsPlayer again = roomsPlayer(port(1), "lost-again", false);
  const auto in = again->call("JoinRoom", {{"name", "lost-room"}});
  ASSERT_TRUE(in.ok) << in.code;
  ASSERT_TRUE(owner->call("RaiseEvent", {{"code", 4}, {"content", "still here"}}).ok);
  EXPECT_EQ(again->push("Event")->at("content"), "still here");
}

// A node that stalls past the heartbeat timeout (stopped here with SIGSTOP) is given up by the
// others, who let its relayed players go and drop its rooms; when it runs again it hears so, ends
// those links too and lists its rooms again.
TEST_F(SeveralNodes, ANodeGivenUpForAMissedHeartbeatEndsItsRelayedPlayersWhenItRunsAgain) {
  auto stalled = startNode("node-stalled");
  RoomsPlayer watcher = roomsPlayer(port(1), "stall-watcher");
  LobbyList list(*watcher.rooms);
  RoomsPlayer owner = roomsPlayer(port(0), "stall-owner", false);
  RoomsPlayer visitor = roomsPlayer(stalled->port(), "stall-visitor", false);
  RoomsPlayer host = roomsPlayer(stalled->port(), "stall-host", false);
  ASSERT_TRUE(owner->call("CreateRoom", {{"name", "stall-room"}, {"maxPlayers", 4}}).ok);
  ASSERT_TRUE(visitor->call("JoinRoom", {{"name", "stall-room"}}).ok);
  ASSERT_TRUE(owner->push("PlayerEntered"));
  ASSERT_TRUE(host->call("CreateRoom", {{"name", "stalled-nodes-room"}, {"maxPlayers", 4}}).ok);
  ASSERT_TRUE(list.untilListed("stalled-nodes-room", 1));

  stalled->pause();
  const auto left = owner->push("PlayerLeft");  // within the heartbeat timeout and one sweep
  const bool dropped = list.untilGone("stalled-nodes-room");
  stalled->resume();
  EXPECT_TRUE(dropped);
  EXPECT_TRUE(list.untilListed("stalled-nodes-room", 1)) << "the stalled node's room was never listed again";
  ASSERT_TRUE(left) << "the stalled node's relayed player was never let go";
  EXPECT_EQ(left->at("userId"), json::value(visitor.account.id));
  EXPECT_FALSE(stalled->waitForLine("gave this node up").empty());
  // Read only once the node said it ended the link: a read on a connection left open never ends.
  ASSERT_FALSE(stalled->waitForLine("relayed players disconnected").empty())
      << "the stalled node kept a link the others had ended";
  visitor->awaitClose();
  EXPECT_EQ(visitor->closedBy(), websocket::error::closed);
}

// Redis loses its data (FLUSHALL here; a restart without persistence is the same to the nodes):
// every node finds its heartbeat gone at its next beat and lists its rooms again with their players,
// and its chat users, so that the lobby, the names, the seats and private messages are as they were.
TEST_F(SeveralNodes, RoomsAreListedAgainWithTheirSeatsAfterRedisLostItsData) {
  Player pia = signUp(port(0), "flush-pia");
  Player quin = signUp(port(1), "flush-quin");
  WsClient p(port(0), "/chat");
  WsClient q(port(1), "/chat");
  ASSERT_TRUE(p.call("Authenticate", auth(pia, kChatApp)).ok);
  ASSERT_TRUE(q.call("Authenticate", auth(quin, kChatApp)).ok);
  RoomsPlayer owner = roomsPlayer(port(0), "flush-owner", false);
  RoomsPlayer guest = roomsPlayer(port(1), "flush-guest", false);
  ASSERT_TRUE(owner->call("CreateRoom", {{"name", "flushed-room"}, {"maxPlayers", 3}, {"props", {{"m", "flush-table"}}}, {"lobbyProps", {"m"}}}).ok);
  ASSERT_TRUE(guest->call("JoinRoom", {{"name", "flushed-room"}}).ok);
  ASSERT_TRUE(owner->push("PlayerEntered"));

  std::string error;
  RedisConnection redis(RedisAddress::parse(RedisTestServer::shared().address(), &error), std::chrono::seconds(2));
  redis.command({"FLUSHALL"});
  RoomsPlayer watcher = roomsPlayer(port(2), "flush-watcher");  // reads the lobby list after the loss
  LobbyList list(*watcher.rooms);
  ASSERT_TRUE(list.untilListed("flushed-room", 2)) << "the room was never listed again";
  EXPECT_EQ(list.rooms().at("flushed-room").at("props"), (json::object{{"m", "flush-table"}}));
  RoomsPlayer rival = roomsPlayer(port(2), "flush-rival", false);
  EXPECT_EQ(rival->call("CreateRoom", {{"name", "flushed-room"}}).code, "ROOM_NAME_TAKEN");
  const auto third = rival->call("JoinRandomRoom", {{"expected", {{"m", "flush-table"}}}});
  ASSERT_TRUE(third.ok) << third.code;
  EXPECT_EQ(userIdsIn(third), (std::vector<std::string>{owner.account.id, guest.account.id, rival.account.id}));
  RoomsPlayer late = roomsPlayer(port(1), "flush-late", false);
  EXPECT_EQ(late->call("JoinRoom", {{"name", "flushed-room"}}).code, "ROOM_FULL");

  // The users are listed in the same beat as the rooms, a moment after them.
  bool delivered = false;
  for (int attempt = 0; attempt < 40 && !delivered; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    delivered = q.call("SendPrivateMessage", {{"to", pia.id}, {"message", "still here?"}}).body.at("delivered") == true;
  }
  ASSERT_TRUE(delivered) << "the chat user was never listed again";
  EXPECT_EQ(p.push("PrivateMessage")->at("message"), "still here?");
}

// The loop waits for no claim nor lobby list: while Redis holds every script back (CLIENT PAUSE
// WRITE), a join waits for its claim and a lobby joiner for its list, and the other players of
// their node play on meanwhile.
TEST_F(SeveralNodes, WhileAClaimWaitsForRedisTheOtherPlayersOfItsNodePlayOn) {
  RoomsPlayer ann = roomsPlayer(port(0), "pause-ann", false);
  RoomsPlayer bob = roomsPlayer(port(0), "pause-bob", false);
  RoomsPlayer joiner = roomsPlayer(port(0), "pause-joiner", false);
  RoomsPlayer viewer = roomsPlayer(port(0), "pause-viewer", false);
  ASSERT_TRUE(ann->call("CreateRoom", {{"name", "pause-room"}, {"maxPlayers", 4}}).ok);
  ASSERT_TRUE(bob->call("JoinRoom", {{"name", "pause-room"}}).ok);
  ASSERT_TRUE(ann->push("PlayerEntered"));
  const std::string version = "1.0_com.ludo.qorvi.new2020";
  const std::string roomKey = "ludo:room:" + std::to_string(version.size()) + ":" + version + ":pause-room";

  std::string error;
  RedisConnection redis(RedisAddress::parse(RedisTestServer::shared().address(), &error), std::chrono::seconds(2));
  redis.command({"CLIENT", "PAUSE", "20000", "WRITE"});
  joiner->send("JoinRoom", {{"name", "pause-room"}}, 9);
  viewer->send("JoinLobby", {}, 3);
  ann->send("RaiseEvent", {{"code", 1}, {"content", "meanwhile"}});
  const auto event = bob->push("Event");
  const std::string players = redis.command({"HGET", roomKey, "players"}).text;
  redis.command({"CLIENT", "UNPAUSE"});
  ASSERT_TRUE(event);
  EXPECT_EQ(event->at("content"), "meanwhile");
  EXPECT_EQ(players, "2") << "the event waited for the claim";
  const auto joined = joiner->replyTo(9);
  ASSERT_TRUE(joined.ok) << joined.code;
  EXPECT_EQ(userIdsIn(joined).size(), 3u);
  EXPECT_EQ(redis.command({"HGET", roomKey, "players"}).text, "3") << "the claim was given up, not answered";
  ASSERT_TRUE(viewer->replyTo(3).ok);
  LobbyList list(*viewer.rooms);
  EXPECT_TRUE(list.untilListed("pause-room", 3));
  for (const std::string& line : nodes_[0]->lines()) {
    EXPECT_EQ(line.find("claiming a seat"), std::string::npos) << line;
    EXPECT_EQ(line.find("listing the lobby"), std::string::npos) << line;
  }
}

// Messages a test hears on one channel of the nodes' Redis.
class ChannelListener {
 public:
  explicit ChannelListener(const std::string& channel) {
    std::string error;
    subscriber_ = std::make_unique<RedisSubscriber>(
        RedisAddress::parse(RedisTestServer::shared().address(), &error), std::vector<std::string>{channel},
        [this](const std::string&, const std::string& payload) {
          std::lock_guard lock(mutex_);
          heard_.push_back(payload);
          changed_.notify_all();
        },
        "nodes-test-listener");
  }
  // Waits up to five seconds for a message starting with prefix.
  bool hears(const std::string& prefix) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] {
      for (const std::string& payload : heard_) {
        if (payload.starts_with(prefix)) return true;
      }
      return false;
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> heard_;
  std::unique_ptr<RedisSubscriber> subscriber_;
};

// Ends the Redis connection that shows as name in CLIENT LIST.
void killRedisClient(const std::string& name) {
  std::string error;
  RedisConnection redis(RedisAddress::parse(RedisTestServer::shared().address(), &error), std::chrono::seconds(2));
  std::istringstream clients(redis.command({"CLIENT", "LIST"}).text);
  for (std::string line; std::getline(clients, line);) {
    if (line.find(" name=" + name + " ") == std::string::npos) continue;
    const std::string id = line.substr(3, line.find(' ') - 3);  // "id=N ..."
    redis.command({"CLIENT", "KILL", "ID", id});
    return;
  }
  ADD_FAILURE() << "no Redis client named " << name;
}

// The room's node loses the opening of a player relayed to it (here: its subscription breaks while
// it is stopped, and the opening is published meanwhile). The player's node answers the join
// INTERNAL, and the seat it claimed is given back once its lease runs out, so the room fills with
// players who are there.
TEST_F(SeveralNodes, ASeatClaimedForAPlayerWhoseOpeningWasLostIsGivenBack) {
  auto far = startNode("node-far", "5");  // not given up while it is stopped for a moment
  RoomsPlayer watcher = roomsPlayer(port(2), "lost-open-watcher");
  LobbyList list(*watcher.rooms);
  RoomsPlayer owner = roomsPlayer(far->port(), "lost-open-owner", false);
  RoomsPlayer guest = roomsPlayer(port(0), "lost-open-guest", false);
  ASSERT_TRUE(owner->call("CreateRoom", {{"name", "lost-opening"}, {"maxPlayers", 2}}).ok);
  ASSERT_TRUE(list.untilListed("lost-opening", 1));
  ChannelListener farRelay("ludo:relay:node-far");

  far->pause();
  killRedisClient("ludo-sub:node-far");
  guest->send("JoinRoom", {{"name", "lost-opening"}}, 7);
  const bool published = farRelay.hears(R"({"k":"open")");
  far->resume();
  ASSERT_TRUE(published) << "the guest's node never relayed the join";
  const auto refused = guest->replyTo(7);
  EXPECT_EQ(refused.code, "INTERNAL") << "the join was never answered";
  EXPECT_TRUE(list.untilListed("lost-opening", 2));
  EXPECT_TRUE(list.untilListed("lost-opening", 1)) << "the lost player's seat was never given back";

  RoomsPlayer second = roomsPlayer(port(1), "lost-open-second", false);
  const auto in = second->call("JoinRoom", {{"name", "lost-opening"}});
  ASSERT_TRUE(in.ok) << in.code;
  EXPECT_EQ(userIdsIn(in), (std::vector<std::string>{owner.account.id, second.account.id}));
  EXPECT_EQ(guest->call("JoinRoom", {{"name", "lost-opening"}}).code, "ROOM_FULL");
}

// What both devices of a match must tell alike: the board's moves and captures, the finishes and
// the results window's rows.
std::vector<std::string> matchCourse(const std::string& out) {
  std::vector<std::string> course;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const bool board = line.find(" moves pawn ") != std::string::npos || line.find(" brings pawn ") != std::string::npos ||
                       line.find(" is captured") != std::string::npos;
    if (board || line.find(" finishes in place ") != std::string::npos || line.starts_with("  place ")) {
      course.push_back(line);
    }
  }
  return course;
}

// The game itself, unchanged, through two nodes: the second client's room is on the first one's
// node, reached by relay, and the match is one match on both devices.
TEST_F(SeveralNodes, TwoHeadlessClientsOnDifferentNodesPlayOneMatchToTheResults) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("ludo-nodes-match-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const auto relayedJoins = [] {
    std::size_t n = 0;
    for (const std::string& line : nodes_[1]->lines()) n += line.find(" on node node-0") != std::string::npos ? 1 : 0;
    return n;
  };
  const std::size_t relayedBefore = relayedJoins();
  const std::string binary = LUDO_CLIENT_BINARY;
  testing_support::HeadlessClient ann(binary, dir / "ann", port(0), "play-two-player-match");
  // Two searches at the very same moment would each find no room and make their own; bob comes
  // a moment later, well within ann's 5 s wait for a second player.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  testing_support::HeadlessClient bob(binary, dir / "bob", port(1), "play-two-player-match");
  ASSERT_EQ(ann.finish(), 0) << ann.out;
  ASSERT_EQ(bob.finish(), 0) << bob.out;
  fs::remove_all(dir);
  ASSERT_FALSE(ann.playerName().empty()) << ann.out;
  ASSERT_FALSE(bob.playerName().empty()) << bob.out;
  for (const testing_support::HeadlessClient* c : {&ann, &bob}) {
    EXPECT_EQ(c->out.find(" bot\n"), std::string::npos) << "no bot took a seat: " << c->out;
    EXPECT_TRUE(c->says("results window:")) << c->out;
  }
  EXPECT_TRUE(ann.says("seat 0: " + bob.playerName() + " player") || ann.says("seat 1: " + bob.playerName() + " player"))
      << ann.out;
  const auto course = matchCourse(ann.out);
  EXPECT_GT(course.size(), 10u) << ann.out;
  EXPECT_EQ(course, matchCourse(bob.out)) << ann.out << "\n----\n" << bob.out;
  EXPECT_EQ(relayedJoins(), relayedBefore + 1) << "bob reached ann's room through its own node";
}

}  // namespace
}  // namespace server::test
