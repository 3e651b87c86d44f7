#pragma once

#include <boost/json/object.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "server/peer.h"

namespace server {

// A relayed player's room on another node as its frames show it: who is in it in arrival order and
// who is master. Kept from the answer to the entering request and the room's notifications, so that
// when that node dies the player can be told what it would hear on one node if everybody else left.
class RemoteRoomView {
 public:
  // The answer that let the player in: its actor, the master and the players (it included).
  void entered(const boost::json::object& answer);
  // One notification on its way to the player; the ones about players change the view.
  void heard(std::string_view event, const boost::json::object& body);

  // Every other player leaving in arrival order: each leave, and the new master after the master's.
  std::vector<Frame> everybodyElseLeaves() const;

 private:
  struct Member {
    int actor;
    std::string userId;
  };
  int self_ = 0;
  int master_ = 0;
  std::vector<Member> members_;
};

}  // namespace server
