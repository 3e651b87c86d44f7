#pragma once

#include <array>
#include <boost/json/object.hpp>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "protocol/envelope.h"
#include "server/backend_port.h"
#include "server/core_dispatch.h"
#include "server/frame_service.h"
#include "server/rooms/room_connection.h"
#include "server/rooms/room_space.h"
#include "server/server_log.h"
#include "server/timer_queue.h"

namespace server {

// The realtime room service on /rooms: authentication, the lobby, rooms and their players,
// properties and events, background timeouts. Socket-free and single-threaded; time comes only from
// the timer queue, so the same core runs on virtual time in tests and in the simulator.
class RoomsCore : public CoreDispatch<RoomsCore, RoomConnection> {
 public:
  struct Options {
    std::string appId;                                                  // the one application id accepted
    TimerQueue::Duration backgroundTimeout = std::chrono::seconds(60);  // until a client sets its own
    std::uint64_t seed = 1;                                             // names of rooms created without one
  };

  RoomsCore(TimerQueue& timers, const BackendPort& backend, ServerLog& log, Options options);
  ~RoomsCore() override;

  // Connections (FrameService; frames go through CoreDispatch)
  ClientSlot& attach(Peer& peer) override;
  void detach(ClientSlot& client) override;

  // Inspection
  std::size_t roomCount() const;
  std::size_t playersInRooms() const;
  std::uint64_t eventsRelayed() const { return eventsRelayed_; }

 private:
  static const std::array<Handler, protocol::kRoomsOps> kHandlers;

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

  // Steps shared by the handlers
  void enter(RoomConnection& c, Room& room, const Request& r);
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
  std::unordered_map<std::string, std::unique_ptr<RoomSpace>> spaces_;  // by game version
  std::uint64_t eventsRelayed_ = 0;
};

}  // namespace server
