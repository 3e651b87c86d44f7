#pragma once

#include <cstdint>
#include <string>

#include "server/frame_service.h"
#include "server/timer_queue.h"

namespace server {

class Room;
class RoomSpace;

// The rooms core's state for one connection: kept small, since idle connections are many.
struct RoomConnection : ClientSlot {
  RoomConnection(Peer& p, std::uint64_t s, TimerQueue::Duration timeout)
      : peer(&p), serial(s), backgroundTimeout(timeout) {}

  Peer* peer;
  std::uint64_t serial;  // names the connection in the log
  std::string userId;    // set by Authenticate
  std::string nickname;
  RoomSpace* space = nullptr;  // the rooms of the client's game version; set by Authenticate
  Room* room = nullptr;
  int actor = 0;               // in room
  std::uint64_t link = 0;      // in a room of another node, relayed over this link of the shared rooms
  bool stranded = false;       // that room's node died: the client is alone in a room that is gone
  std::string claimed;         // relayed here from another node: the room whose seat it claimed
  std::size_t lobbyIndex = 0;  // position in the lobby's member list while in the lobby
  bool inLobby = false;
  bool closing = false;  // the core ended the connection; frames are ignored until detach
  bool waiting = false;  // for the shared rooms' answer to a request; later frames wait their turn
  bool background = false;
  TimerQueue::Duration backgroundTimeout;
  TimerQueue::Duration backgroundSince{0};
  TimerQueue::TimerId backgroundTimer = 0;

  // In a room as the client sees it: one of this node, one of another node, or one that is gone.
  bool inRoom() const { return room != nullptr || link != 0 || stranded; }
};

}  // namespace server
