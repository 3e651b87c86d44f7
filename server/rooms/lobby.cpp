/*
 * Keeps the set of clients in a lobby and sends them room list pushes. A joining client gets the
 * full list in chunks; after that, changes reach members as small updates broadcast as one shared
 * frame. A room's shownInLobby flag remembers whether it was last announced as listed, so a
 * removal is sent just for rooms that were shown. Members are plain pointers, so a client has to
 * leave before it is destroyed.
 */
#include "server/rooms/lobby.h"

#include <boost/json/array.hpp>

#include "protocol/limits.h"
#include "protocol/operations.h"
#include "server/request_gate.h"
#include "server/rooms/room.h"
#include "server/rooms/room_connection.h"

namespace server {
namespace json = boost::json;
using protocol::RoomsPush;

namespace {

Frame listFrame(json::array updated, json::array removed) {
  return pushFrame(RoomsPush::RoomListChanged,
                   {{"updated", std::move(updated)}, {"removed", std::move(removed)}});
}

}  // namespace

// The list goes out in pushes of a bounded number of rooms, so that no frame outgrows what clients read.
void Lobby::join(RoomConnection& client, const std::vector<json::object>& listed) {
  client.inLobby = true;
  // Taken before the push_back, so it is the slot the client is about to fill: with three members
  // the new one gets index 3.
  client.lobbyIndex = members_.size();
  members_.push_back(&client);
  client.peer->send(pushFrame(RoomsPush::JoinedLobby));
  json::array chunk;
  bool sentOne = false;
  for (const json::object& room : listed) {
    chunk.push_back(room);
    if (chunk.size() == protocol::kMaxRoomsPerListPush) {
      client.peer->send(listFrame(std::move(chunk), {}));
      chunk = {};
      sentOne = true;
    }
  }
  // Sends the remainder, or one empty list when no room is listed. With a limit of 50, 120 rooms
  // go out as 50, 50 and 20, while 100 go out as two full pushes with no empty third.
  if (!chunk.empty() || !sentOne) client.peer->send(listFrame(std::move(chunk), {}));
}

void Lobby::leave(RoomConnection& client) {
  if (!client.inLobby) return;
  // The last member fills the gap, so order is not kept: when A leaves A, B, C, the list becomes
  // C, B and C's index becomes 0. If the client is itself the last, the assignments change nothing
  // and the pop removes it.
  RoomConnection* last = members_.back();
  members_[client.lobbyIndex] = last;
  last->lobbyIndex = client.lobbyIndex;
  members_.pop_back();
  client.inLobby = false;
  if (!client.closing) client.peer->send(pushFrame(RoomsPush::LeftLobby));
}

void Lobby::roomChanged(Room& room) {
  const bool listed = room.isListed();
  if (listed) {
    // Recorded even with no members present: someone may join before the room goes, and would
    // otherwise not hear of its removal.
    room.shownInLobby = true;
    if (!members_.empty()) broadcast(listFrame(json::array{room.summaryJson()}, {}));
    return;
  }
  if (room.shownInLobby) {
    room.shownInLobby = false;
    if (!members_.empty()) broadcast(listFrame({}, json::array{json::value(room.name())}));
  }
}

void Lobby::roomRemoved(Room& room) {
  if (!room.shownInLobby) return;
  room.shownInLobby = false;
  if (!members_.empty()) broadcast(listFrame({}, json::array{json::value(room.name())}));
}

void Lobby::announce(json::array updated, json::array removed) {
  if (!members_.empty()) broadcast(listFrame(std::move(updated), std::move(removed)));
}

void Lobby::broadcast(const Frame& frame) {
  // Sending must not change members_ during this loop; WsSession::send, for one, posts the drop of
  // an overfull client instead of detaching it here.
  for (RoomConnection* member : members_) member->peer->send(frame);
}

}  // namespace server
