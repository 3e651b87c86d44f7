// What a player relayed into a room of another node hears when that node dies: every other player
// leaving in arrival order, with the master switches one node would make, from the room as the
// relayed frames showed it.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <string>
#include <vector>

#include "protocol/envelope.h"
#include "server/cluster/remote_room_view.h"

namespace server_test {
namespace {

namespace json = boost::json;

struct Heard {
  const char* event;
  json::object body;
};

struct ViewCase {
  const char* what;
  json::object entered;  // the answer to the entering request
  std::vector<Heard> heard;
  std::vector<std::string> expected;  // "PlayerLeft u1", "MasterClientSwitched 2"
};

json::object player(int actor, const std::string& userId) { return {{"actor", actor}, {"userId", userId}}; }

json::object answer(int self, int master, const std::vector<json::object>& players) {
  json::array list;
  for (const json::object& p : players) list.push_back(p);
  return {{"room", json::object{{"name", "r"}}}, {"actor", self}, {"master", master}, {"players", list}};
}

std::string describe(const server::Frame& frame) {
  auto decoded = protocol::decodeServerFrame(*frame);
  if (!decoded.ok()) return "undecodable";
  const auto& push = std::get<protocol::Push>(decoded.value());
  if (push.ev == "PlayerLeft") return "PlayerLeft " + std::string(push.body.at("userId").as_string());
  return push.ev + " " + std::to_string(push.body.at("actor").as_int64());
}

TEST(RemoteRoomView, EverybodyElseLeavesInArrivalOrderWithTheMasterSwitchesOfOneNode) {
  const std::vector<ViewCase> cases = {
      {"third of three",
       answer(3, 1, {player(1, "u1"), player(2, "u2"), player(3, "u3")}),
       {},
       {"PlayerLeft u1", "MasterClientSwitched 2", "PlayerLeft u2", "MasterClientSwitched 3"}},
      {"alone", answer(1, 1, {player(1, "u1")}), {}, {}},
      {"master already",
       answer(2, 1, {player(1, "u1"), player(2, "u2")}),
       {{"PlayerLeft", player(1, "u1")}, {"MasterClientSwitched", {{"actor", 2}}}, {"PlayerEntered", {{"player", player(3, "u3")}}}},
       {"PlayerLeft u3"}},
      {"a later arrival and a leave in between",
       answer(2, 1, {player(1, "u1"), player(2, "u2")}),
       {{"PlayerEntered", {{"player", player(3, "u3")}}},
        {"PlayerEntered", {{"player", player(4, "u4")}}},
        {"PlayerLeft", player(3, "u3")},
        {"Event", {{"code", 1}, {"sender", 4}}}},
       {"PlayerLeft u1", "MasterClientSwitched 2", "PlayerLeft u4"}},
      {"the master is not the earliest",
       answer(1, 3, {player(1, "u1"), player(3, "u3"), player(4, "u4")}),
       {},
       {"PlayerLeft u3", "MasterClientSwitched 1", "PlayerLeft u4"}},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.what);
    server::RemoteRoomView view;
    view.entered(c.entered);
    for (const Heard& h : c.heard) view.heard(h.event, h.body);
    std::vector<std::string> frames;
    for (const server::Frame& frame : view.everybodyElseLeaves()) frames.push_back(describe(frame));
    EXPECT_EQ(frames, c.expected);
  }
}

}  // namespace
}  // namespace server_test
