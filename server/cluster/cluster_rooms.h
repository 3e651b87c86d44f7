#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "server/cluster/lobby_log.h"
#include "server/cluster/redis_guard.h"
#include "server/cluster/redis_writer.h"
#include "server/cluster/room_directory.h"
#include "server/cluster/room_relay.h"
#include "server/rooms/shared_rooms.h"
#include "server/server_log.h"

namespace server {

class RoomsCore;

// The rooms core's view of the rooms every node shares: the room directory for listing and seat
// claims, the relay for rooms of other nodes, and the directory's lobby announcements handed to the
// core's lobbies. Claims, new rooms, leaves and changes of a room run on the writer's thread, in the
// order the core made them, so that the server's loop never waits for them; claims and new rooms
// are answered on the loop. A failure of Redis is logged once (until a call succeeds again) and
// answered as SharedRooms promises: claims Unreachable, listing calls without effect. A claim may
// overtake a room's closing made by another node, so the room's node checks it when the player
// enters.
class ClusterRooms : public SharedRooms {
 public:
  // Runs a function on the server's loop later, from any thread.
  using Post = std::function<void(std::function<void()>)>;

  ClusterRooms(RoomDirectory& directory, RedisWriter& writer, RoomRelay& relay, ServerLog& log, Post post);

  void attachRooms(RoomsCore& rooms) { rooms_ = &rooms; }
  // Heard on the directory's lobby channel.
  void heardLobby(std::string_view payload);
  // Lists every room of this node again with its players, once Redis lost them (its data, or this
  // node for a missed heartbeat); throws RedisError.
  void listAgain();

  // SharedRooms
  void listRoom(std::string_view version, const Room& room, ListingAnswer done) override;
  void updateRoom(std::string_view version, const Room& room) override;
  void releaseSeat(std::string_view version, std::string_view name) override;
  void unlistRoom(std::string_view version, std::string_view name) override;
  void claimSeat(std::string_view version, std::string_view name, SeatAnswer done) override;
  void claimRandomSeat(std::string_view version, const boost::json::object& expected, int maxPlayers,
                       SeatAnswer done) override;
  void listedRooms(std::string_view version, LobbyAnswer done) override;
  std::uint64_t openRelay(std::string_view node, const RelayOpening& opening, const protocol::Request& entering,
                          Peer& player) override;
  void relay(std::uint64_t link, const protocol::Request& request) override;
  void closeRelay(std::uint64_t link) override;

 private:
  SharedSeat seatOf(const SeatClaim& claim) const;
  // Asks question on the writer's thread of a directory over the writer's connection, and hands the
  // answer (fallback when Redis could not be asked) to done on the loop.
  template <class Answer>
  void ask(std::string what, Answer fallback, std::function<Answer(RoomDirectory&)> question,
           std::function<void(const Answer&)> done);

  RoomDirectory& directory_;
  RedisWriter& writer_;
  RoomRelay& relay_;
  ServerLog& log_;
  Post post_;
  RedisGuard guard_;
  LobbyLog lobbyLog_;
  RoomsCore* rooms_ = nullptr;
};

}  // namespace server
