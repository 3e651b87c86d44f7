#pragma once

#include <array>
#include <boost/json/object.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "protocol/envelope.h"
#include "server/backend_port.h"
#include "server/core_dispatch.h"
#include "server/frame_service.h"
#include "server/rooms/room_connection.h"
#include "server/rooms/room_space.h"
#include "server/rooms/shared_rooms.h"
#include "server/server_log.h"
#include "server/timer_queue.h"

namespace server {

// The realtime room service on /rooms: authentication, the lobby, rooms and their players,
// properties and events, background timeouts. Socket-free and single-threaded; time comes only from
// the timer queue, so the same core runs on virtual time in tests and in the simulator. As one of
// several nodes (Options::shared) it lists its rooms in the shared directory, claims every seat
// there first, and reaches rooms of other nodes through the shared rooms' relay; the players of
// other nodes relayed into its own rooms are connections like any other. A request waiting for the
// shared rooms' answer (a claim, a new room) holds the client's later frames until it is answered,
// so that the client sees what one node would show it.
class RoomsCore : public CoreDispatch<RoomsCore, RoomConnection> {
 public:
  struct Options {
    std::string appId;                                                  // the one application id accepted
    TimerQueue::Duration backgroundTimeout = std::chrono::seconds(60);  // until a client sets its own
    std::uint64_t seed = 1;                                             // names of rooms created without one
    SharedRooms* shared = nullptr;  // the rooms of every node, when this is one of several
  };

  RoomsCore(TimerQueue& timers, const BackendPort& backend, ServerLog& log, Options options);
  ~RoomsCore() override;

  // Connections (FrameService; frames go through CoreDispatch)
  ClientSlot& attach(Peer& peer) override;
  void detach(ClientSlot& client) override;

  // From the other nodes (when Options::shared is set)
  // A room of some node was listed or its entry changed (a lobby list entry), or it left the list.
  void roomListed(std::string_view version, const boost::json::object& entry);
  void roomUnlisted(std::string_view version, std::string_view name);
  // A player of another node relayed here: authenticated there, with a seat claimed in a room of
  // this node that its first request (JoinRoom or JoinRandomRoom) enters. Its frames come through
  // receive and its end through detach, as for any connection.
  ClientSlot& attachRelayed(Peer& peer, const RelayOpening& opening);
  // The client of this link entered the other node's room; called before the answer reaches it, so
  // that it leaves the lobby first, as on one node.
  void relayEntered(std::uint64_t link);
  // The link of a client of this node in another node's room ended. Not stranded: entering failed
  // and the client is back where it was; stranded: the room's node is gone, the client was told that
  // everybody else left, and it stays in the room alone until it leaves.
  void relayEnded(std::uint64_t link, bool stranded);

  // Inspection
  // Every room of this node with its game version, oldest first within a version.
  void eachRoom(const std::function<void(std::string_view version, const Room& room)>& visit) const;
  std::size_t roomCount() const;
  std::size_t playersInRooms() const;
  std::uint64_t eventsRelayed() const { return eventsRelayed_; }

 private:
  friend class CoreDispatch<RoomsCore, RoomConnection>;
  static const std::array<Handler, protocol::kRoomsOps> kHandlers;
  static constexpr std::size_t kMaxHeldFrames = 64;

  // Handlers: each validates, then acts and answers, or answers with an error and changes nothing.
  void authenticate(RoomConnection& c, const Request& r);
  void joinLobby(RoomConnection& c, const Request& r);
  void leaveLobby(RoomConnection& c, const Request& r);
  void joinRandomRoom(RoomConnection& c, const Request& r);
  void createRoom(RoomConnection& c, const Request& r);
  void joinRoom(RoomConnection& c, const Request& r);
  void leaveRoom(RoomConnection& c, const Request& r);
  void setRoomFlags(RoomConnection& c, const Request& r);
  void setRoomProperties(RoomConnection& c, const Request& r);
  void raiseEvent(RoomConnection& c, const Request& r);
  void setBackgroundTimeout(RoomConnection& c, const Request& r);
  void setBackground(RoomConnection& c, const Request& r);

  // Waiting for the shared rooms
  // The continuation of c's request r: from now on c's frames wait; the answer runs step on c, then
  // the frames that waited, in order. When c has gone meanwhile, gone runs instead, with c's game
  // version, to give back what the answer holds.
  template <class Answer>
  std::function<void(const Answer&)> whenAnswered(
      RoomConnection& c, const Request& r, std::function<void(RoomConnection&, const Request&, const Answer&)> step,
      std::function<void(const std::string& version, const Answer&)> gone);
  bool heldBack(RoomConnection& c, std::string_view frame);
  void runHeld(RoomConnection& c);
  void seatUnwanted(const std::string& version, const SharedSeat& seat);

  // Steps shared by the handlers
  void joinRandomHere(RoomConnection& c, const Request& r);
  void joinHere(RoomConnection& c, const Request& r);
  void randomSeatAnswered(RoomConnection& c, const Request& r, const SharedSeat& seat);
  void seatAnswered(RoomConnection& c, const Request& r, const SharedSeat& seat);
  void open(RoomConnection& c, const Request& r, std::string name, Room::Options options);
  void enterClaimed(RoomConnection& c, const Request& r);
  void enterSeat(RoomConnection& c, const SharedSeat& seat, const Request& r);
  bool admits(RoomConnection& c, Room& room, const Request& r);
  void enter(RoomConnection& c, Room& room, const Request& r);
  void answerStranded(RoomConnection& c, const Request& r);
  void leaveRemote(RoomConnection& c);
  void listingChanged(RoomSpace& space, Room& room);
  void exitRoom(RoomConnection& c);
  void drop(RoomConnection& c, std::string_view reason);
  void armBackgroundTimer(RoomConnection& c);
  void sendToOthers(const Room& room, const RoomConnection* except, const Frame& frame);
  std::string freshRoomName(RoomSpace& space);

  TimerQueue& timers_;
  const BackendPort& backend_;
  ServerLog& log_;
  Options options_;
  std::mt19937_64 random_;
  RoomSpace& space(std::string_view version);
  std::unordered_map<std::string, std::unique_ptr<RoomSpace>> spaces_;  // by game version
  std::unordered_map<std::uint64_t, RoomConnection*> links_;           // clients relayed to other nodes
  std::unordered_map<const RoomConnection*, std::vector<std::string>> held_;  // frames of waiting clients
  std::uint64_t eventsRelayed_ = 0;
};

}  // namespace server
