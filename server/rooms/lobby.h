#pragma once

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
// goes.
class Lobby {
 public:
  using Rooms = std::map<std::uint64_t, std::unique_ptr<Room>>;

  // Membership
  // Adds the client, tells it JoinedLobby and then the listed rooms (at least one list push).
  void join(RoomConnection& client, const Rooms& rooms);
  // Removes the client; tells it LeftLobby unless its connection is ending.
  void leave(RoomConnection& client);

  // Room list
  // The room's listing may have changed (created, joined, left, flags or lobby-visible properties).
  void roomChanged(Room& room);
  // The room is about to be deleted.
  void roomRemoved(Room& room);

 private:
  void broadcast(const Frame& frame);

  std::vector<RoomConnection*> members_;  // each member knows its index, so leaving is O(1)
};

}  // namespace server
