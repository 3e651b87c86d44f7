#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "server/peer.h"

namespace server {

class Room;
struct RoomConnection;

// The default lobby of one game version: who is in it, and keeping their room list current. Listed
// rooms are the open and visible ones; members hear of every listed room that appears, changes or
// goes. On one node the lobby follows its own rooms; among several nodes it is told of every node's
// rooms by the shared directory instead (announce) and its own rooms' changes come back that way.
class Lobby {
 public:
  using Rooms = std::map<std::uint64_t, std::unique_ptr<Room>>;

  // Membership
  // Adds the client, tells it JoinedLobby and then the listed rooms, given as lobby list entries (at
  // least one list push).
  void join(RoomConnection& client, const std::vector<boost::json::object>& listed);
  // Removes the client; tells it LeftLobby unless its connection is ending.
  void leave(RoomConnection& client);

  // Room list
  // The room's listing may have changed (created, joined, left, flags or lobby-visible properties).
  void roomChanged(Room& room);
  // The room is about to be deleted.
  void roomRemoved(Room& room);
  // Rooms of any node that were listed or changed (lobby list entries), or left the list.
  void announce(boost::json::array updated, boost::json::array removed);

 private:
  void broadcast(const Frame& frame);

  std::vector<RoomConnection*> members_;  // each member knows its index, so leaving is O(1)
};

}  // namespace server
