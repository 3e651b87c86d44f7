/*
 * Tracks the members and master of a room from its JSON answers and events, and can make the
 * frames that tell this player everybody else has gone. entered() sets the state anew, heard()
 * then updates it, and everybodyElseLeaves() reads it.
 */
#include "server/cluster/remote_room_view.h"

#include <algorithm>
#include <boost/json/value.hpp>

#include "protocol/operations.h"
#include "server/request_gate.h"

namespace server {

namespace json = boost::json;
using protocol::RoomsPush;

namespace {

// A missing or non-integer actor gives 0.
int actorOf(const json::object& body) {
  const json::value* actor = body.if_contains("actor");
  return actor != nullptr && actor->is_int64() ? static_cast<int>(actor->get_int64()) : 0;
}

std::string userOf(const json::object& body) {
  const json::value* user = body.if_contains("userId");
  return user != nullptr && user->is_string() ? std::string(user->get_string()) : std::string();
}

}  // namespace

void RemoteRoomView::entered(const json::object& answer) {
  self_ = actorOf(answer);
  const json::value* master = answer.if_contains("master");
  master_ = master != nullptr && master->is_int64() ? static_cast<int>(master->get_int64()) : 0;
  members_.clear();
  if (const json::value* players = answer.if_contains("players"); players != nullptr && players->is_array()) {
    for (const json::value& p : players->get_array()) {
      if (p.is_object()) members_.push_back({actorOf(p.get_object()), userOf(p.get_object())});
    }
  }
}

// Other events are ignored, and a PlayerLeft for an unknown actor changes nothing.
void RemoteRoomView::heard(std::string_view event, const json::object& body) {
  if (event == "PlayerEntered") {
    const json::value* player = body.if_contains("player");
    if (player != nullptr && player->is_object()) {
      members_.push_back({actorOf(player->get_object()), userOf(player->get_object())});
    }
  } else if (event == "PlayerLeft") {
    const int actor = actorOf(body);
    std::erase_if(members_, [actor](const Member& m) { return m.actor == actor; });
  } else if (event == "MasterClientSwitched") {
    master_ = actorOf(body);
  }
}

// Works on copies, so the view itself stays as it was.
std::vector<Frame> RemoteRoomView::everybodyElseLeaves() const {
  std::vector<Frame> frames;
  std::vector<Member> left = members_;
  int master = master_;
  while (true) {
    auto other = std::find_if(left.begin(), left.end(), [this](const Member& m) { return m.actor != self_; });
    if (other == left.end()) break;
    const Member gone = *other;
    left.erase(other);
    frames.push_back(pushFrame(RoomsPush::PlayerLeft, {{"actor", gone.actor}, {"userId", gone.userId}}));
    // The first member left in the list becomes master, maybe one who leaves next. With members 1,
    // 2, 3, master 1 and self 3, the frames are: 1 left, master 2, 2 left, master 3.
    if (gone.actor == master && !left.empty()) {
      master = left.front().actor;
      frames.push_back(pushFrame(RoomsPush::MasterClientSwitched, {{"actor", master}}));
    }
  }
  return frames;
}

}  // namespace server
