#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/envelope.h"
#include "server/peer.h"

namespace server {

class Room;

// The outcome of a seat claim made through the rooms every node shares.
struct SharedSeat {
  enum class Outcome {
    Claimed,      // a seat is held for the claimer in room `name` on node `node`
    NotFound,     // no such room (or none matched) on a live node
    Closed,       // the room is not open
    Full,         // the room has no free seat
    Unreachable,  // the shared state could not be asked: serve this node's own rooms as if alone
  };
  Outcome outcome = Outcome::NotFound;
  std::string name;
  std::string node;
  bool here = false;        // the room lives on this node
  std::uint64_t lease = 0;  // in a room of another node: what holds the seat until the player is there
};

// What a relay to another node's room carries besides the frames: who the player is and which room
// its seat was claimed in. The room's node trusts it as it trusts everything the nodes share.
struct RelayOpening {
  std::string version;
  std::string room;
  std::string userId;
  std::string nickname;
  std::uint64_t lease = 0;  // the seat's lease, which the room's node confirms
};

// What the rooms core asks of the rooms several nodes share, when it runs as one of them (on one
// node it has none and keeps everything to itself). The core lists its rooms with their lobby-visible
// properties and player counts; seats in any node's room are claimed here, atomically, before a
// player enters; and a player who arrived through this node and claimed a seat in another node's
// room is relayed to it. Lobby changes of every node, this one's included, come back to the core
// through RoomsCore::roomListed and roomUnlisted, so that every lobby hears them in one order.
// Implementations never throw: when the shared state cannot be reached, claims answer Unreachable
// and the listing calls do nothing. Claims, new rooms and lobby lists are answered on the server's
// loop, later (the shared state is asked off the loop, in the order of the calls) or, from a double,
// at once.
class SharedRooms {
 public:
  using SeatAnswer = std::function<void(const SharedSeat& seat)>;
  using ListingAnswer = std::function<void(bool listed)>;
  using LobbyAnswer = std::function<void(const std::vector<boost::json::object>& entries)>;

  virtual ~SharedRooms() = default;

  // Rooms of this node
  // A new room (as made, not yet entered) with its creator in its first seat; false when a room of a
  // live node has the name.
  virtual void listRoom(std::string_view version, const Room& room, ListingAnswer done) = 0;
  // The room's flags or properties changed.
  virtual void updateRoom(std::string_view version, const Room& room) = 0;
  // A player left the room; its seat is free again.
  virtual void releaseSeat(std::string_view version, std::string_view name) = 0;
  // The room is gone.
  virtual void unlistRoom(std::string_view version, std::string_view name) = 0;

  // Seats in rooms of any node
  virtual void claimSeat(std::string_view version, std::string_view name, SeatAnswer done) = 0;
  virtual void claimRandomSeat(std::string_view version, const boost::json::object& expected, int maxPlayers,
                               SeatAnswer done) = 0;

  // Lobby: the open and visible rooms of every live node, oldest first, as lobby list entries, as of
  // the moment the answer is handed over (with every change the lobbies heard until then).
  virtual void listedRooms(std::string_view version, LobbyAnswer done) = 0;

  // Relay, on the player's node
  // Hands the entering request (JoinRoom or JoinRandomRoom, after the claim) to the room's node on
  // a new link; from then on that node's answers and notifications for the player go to player,
  // in order. The id names the link in the calls below and in RoomsCore::relayEnded. An entering
  // request the room's node does not answer in time is answered INTERNAL here and the link ended.
  virtual std::uint64_t openRelay(std::string_view node, const RelayOpening& opening,
                                  const protocol::Request& entering, Peer& player) = 0;
  // Hands one more request of the player to the room's node, after the earlier ones.
  virtual void relay(std::uint64_t link, const protocol::Request& request) = 0;
  // The player left the room (or this node): the room's node hears it as a disconnect.
  virtual void closeRelay(std::uint64_t link) = 0;
};

}  // namespace server
