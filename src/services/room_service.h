#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/custom_auth.h"
#include "services/listener_list.h"
#include "services/room_types.h"
#include "services/service_error.h"

namespace services {

// What the realtime room service reports. Every method has an empty default, so a component
// overrides only what it handles. Calls arrive on the device's main thread.
class RoomListener {
 public:
  virtual ~RoomListener() = default;

  // Connection and lobby
  // Arrived at the matchmaking (master) server: after connecting and after every room left.
  virtual void onConnectedToMaster() {}
  virtual void onJoinedLobby() {}
  virtual void onLeftLobby() {}
  // The whole current list of the lobby's rooms, after each change.
  virtual void onRoomListUpdate(const std::vector<RoomListEntry>& /*rooms*/) {}
  // The connection is gone (closed by the service, lost, or ended by disconnect()).
  virtual void onDisconnected(const std::string& /*cause*/) {}

  // Entering and leaving rooms
  virtual void onCreatedRoom() {}
  virtual void onCreateRoomFailed(const ServiceError& /*error*/) {}
  virtual void onJoinedRoom() {}
  virtual void onJoinRandomFailed(const ServiceError& /*error*/) {}
  virtual void onJoinRoomFailed(const ServiceError& /*error*/) {}
  virtual void onLeftRoom() {}

  // Inside the room
  virtual void onPlayerEntered(const PlayerInfo& /*player*/) {}
  virtual void onPlayerLeft(const PlayerInfo& /*player*/) {}
  virtual void onMasterClientSwitched(const PlayerInfo& /*newMaster*/) {}
  // The changed keys only; currentRoom() already holds the merged map.
  virtual void onRoomPropertiesChanged(const Properties& /*changed*/) {}
  // An event another player raised; the sender's actor number is set by the service.
  virtual void onEvent(std::uint8_t /*code*/, const EventContent& /*content*/, int /*senderActor*/) {}
};

// The realtime room service: connection with custom authentication, the lobby, matchmaking,
// rooms with properties and flags, events between the players of a room. Each call answers its
// own callbacks first, then tells the listeners; a failed create or join is told to the listeners
// as onCreateRoomFailed / onJoinRandomFailed / onJoinRoomFailed as well.
class RoomService {
 public:
  virtual ~RoomService() = default;

  // Listeners
  void addListener(RoomListener& listener) { listeners_.add(listener); }
  void removeListener(RoomListener& listener) { listeners_.remove(listener); }

  // Settings
  virtual void setSettings(const RoomSettings& settings) = 0;
  virtual const RoomSettings& settings() const = 0;

  // Connection
  // Connects and authenticates; the nickname is the name other players see (the account id).
  // Success is followed by onConnectedToMaster. The lobby is never joined automatically.
  virtual void connect(const CustomAuth& auth, const std::string& gameVersion, const std::string& nickname,
                       DoneCallback ok, ErrorCallback err) = 0;
  // Ends the connection; pending calls fail with "DISCONNECTED" and onDisconnected follows.
  virtual void disconnect() = 0;
  virtual bool isConnected() const = 0;
  // The local player's room-service name.
  virtual const std::string& nickname() const = 0;

  // Lobby
  virtual void joinLobby(DoneCallback ok, ErrorCallback err) = 0;
  virtual void leaveLobby(DoneCallback ok, ErrorCallback err) = 0;
  virtual bool inLobby() const = 0;
  // The open and visible rooms the lobby shows, with their lobby-visible properties.
  virtual const std::vector<RoomListEntry>& roomList() const = 0;

  // Matchmaking and rooms
  // Joins a random open, visible, not full room whose properties equal every expected one;
  // maxPlayers 0 accepts any maximum. Fails with "NO_MATCH_FOUND" when none exists.
  virtual void joinRandomRoom(const Properties& expected, int maxPlayers, ResultCallback<RoomInfo> ok,
                              ErrorCallback err) = 0;
  // Creates and joins a room; an empty name lets the service assign one. Fails for a taken name.
  virtual void createRoom(const std::string& name, const RoomOptions& options, ResultCallback<RoomInfo> ok,
                          ErrorCallback err) = 0;
  // Joins a room by name; fails for a missing, closed or full room with the service's message.
  virtual void joinRoom(const std::string& name, ResultCallback<RoomInfo> ok, ErrorCallback err) = 0;
  // Leaves the current room (as an inactive player when asked); onLeftRoom, then onConnectedToMaster.
  virtual void leaveRoom(bool inactive, DoneCallback ok, ErrorCallback err) = 0;

  // The current room
  // The room this client is in; nothing outside a room.
  virtual const RoomInfo* currentRoom() const = 0;
  // The local player in the current room; nothing outside a room.
  virtual std::optional<PlayerInfo> localPlayer() const = 0;
  // The room's other players, in the service's order; empty outside a room.
  virtual std::vector<PlayerInfo> otherPlayers() const = 0;
  virtual bool isMasterClient() const = 0;
  // Open/visible flags of the current room; an absent flag stays as it is.
  virtual void setRoomFlags(std::optional<bool> isOpen, std::optional<bool> isVisible, DoneCallback ok,
                            ErrorCallback err) = 0;
  // Merges properties into the current room's; a none value removes the key.
  virtual void setRoomProperties(const Properties& changes, DoneCallback ok, ErrorCallback err) = 0;
  // Sends an event reliably, in order, to every other player of the room (never to the sender).
  virtual void raiseEvent(std::uint8_t code, const EventContent& content, DoneCallback ok,
                          ErrorCallback err) = 0;

  // Background
  // How long the service keeps this client after it went to the background.
  virtual void setBackgroundTimeout(double seconds, DoneCallback ok, ErrorCallback err) = 0;
  virtual double backgroundTimeout() const = 0;
  // Tells the service the app went to (true) or came back from (false) the background.
  virtual void setBackground(bool background, DoneCallback ok, ErrorCallback err) = 0;

 protected:
  ListenerList<RoomListener> listeners_;
};

}  // namespace services
