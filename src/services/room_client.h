/*
 * Declares the client side of the room service and the state it keeps between calls. The public
 * getters answer at once from that state, while the other calls mostly send a request and report
 * through callbacks. Replies and pushes are what change the lobby and room state, so a getter
 * shows the last thing the service told, not what was last asked for. The room, the local actor
 * number and the lobby list belong to one connection and are dropped with it.
 */
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/request_channel.h"
#include "services/room_service.h"
#include "services/transport.h"

namespace engine {
// A forward declaration is enough because the class holds only a reference.
class Device;
}

namespace services {

// The room service over a transport, speaking the /rooms protocol. Keeps what the game reads
// between calls: the lobby's room list and the current room with its players, properties, flags
// and master client. Must not be destroyed from inside its own callbacks or notifications.
class RoomClient : public RoomService {
 public:
  // The device is kept by reference and has to outlive the client.
  RoomClient(engine::Device& device, Transport& transport, RoomSettings settings = {});

  // Settings
  void setSettings(const RoomSettings& settings) override { settings_ = settings; }
  const RoomSettings& settings() const override { return settings_; }

  // Connection
  void connect(const CustomAuth& auth, const std::string& gameVersion, const std::string& nickname,
               DoneCallback ok, ErrorCallback err) override;
  void disconnect() override;
  // True from the successful Authenticate reply on, so it is still false while connect() is in
  // progress.
  bool isConnected() const override { return connected_; }
  // Empty until the first login succeeds; it keeps its value after a disconnect.
  const std::string& nickname() const override { return nickname_; }

  // Lobby
  void joinLobby(DoneCallback ok, ErrorCallback err) override;
  void leaveLobby(DoneCallback ok, ErrorCallback err) override;
  bool inLobby() const override { return inLobby_; }
  // Refers to the live list, which later pushes change in place.
  const std::vector<RoomListEntry>& roomList() const override { return roomList_; }

  // Matchmaking and rooms
  void joinRandomRoom(const Properties& expected, int maxPlayers, ResultCallback<RoomInfo> ok,
                      ErrorCallback err) override;
  void createRoom(const std::string& name, const RoomOptions& options, ResultCallback<RoomInfo> ok,
                  ErrorCallback err) override;
  void joinRoom(const std::string& name, ResultCallback<RoomInfo> ok, ErrorCallback err) override;
  void leaveRoom(bool inactive, DoneCallback ok, ErrorCallback err) override;

  // The current room
  const RoomInfo* currentRoom() const override { return room_ ? &*room_ : nullptr; }
  // Returns a copy, which stays valid after the player list changes.
  std::optional<PlayerInfo> localPlayer() const override;
  std::vector<PlayerInfo> otherPlayers() const override;
  bool isMasterClient() const override;
  void setRoomFlags(std::optional<bool> isOpen, std::optional<bool> isVisible, DoneCallback ok,
                    ErrorCallback err) override;
  void setRoomProperties(const Properties& changes, DoneCallback ok, ErrorCallback err) override;
  void raiseEvent(std::uint8_t code, const EventContent& content, DoneCallback ok,
                  ErrorCallback err) override;

  // Background
  void setBackgroundTimeout(double seconds, DoneCallback ok, ErrorCallback err) override;
  // The last value set, whether or not it has been sent yet; 0 before the first call.
  double backgroundTimeout() const override { return backgroundTimeout_; }
  void setBackground(bool background, DoneCallback ok, ErrorCallback err) override;

 private:
  // Tells enter() which call it serves, and so which failure method the listeners get.
  enum class Entry { Random, Create, ByName };

  using PushHandler = void (RoomClient::*)(const RequestChannel::PushBody&);
  // Indexed by the push id.
  static const std::array<PushHandler, protocol::kRoomsPushes> kPushHandlers;

  // Requests
  void request(protocol::RoomsOp op, boost::json::object body, RequestChannel::ReplyHandler onReply);
  // Request for calls that need only done or failed.
  void send(protocol::RoomsOp op, boost::json::object body, DoneCallback ok, ErrorCallback err);
  void enter(protocol::RoomsOp op, boost::json::object body, Entry entry, ResultCallback<RoomInfo> ok,
             ErrorCallback err);

  // Pushes, each by its handler in kPushHandlers
  void onPush(const protocol::PushSpec& spec, const RequestChannel::PushBody& body);
  void onConnectedToMaster(const RequestChannel::PushBody& body);
  void onJoinedLobby(const RequestChannel::PushBody& body);
  void onLeftLobby(const RequestChannel::PushBody& body);
  void onListChanged(const RequestChannel::PushBody& body);
  void onPlayerEntered(const RequestChannel::PushBody& body);
  void onPlayerLeft(const RequestChannel::PushBody& body);
  void onMasterClientSwitched(const RequestChannel::PushBody& body);
  void onRoomPropertiesChanged(const RequestChannel::PushBody& body);
  void onRoomFlagsChanged(const RequestChannel::PushBody& body);
  void onEvent(const RequestChannel::PushBody& body);
  // Called by the channel with the reason when the connection ends.
  void onClosed(const std::string& reason);
  void mergeProperties(const Properties& changes);
  // Null when outside a room or when no player has this actor number.
  const PlayerInfo* findPlayer(int actor) const;
  void resetState();

  engine::Device& device_;
  RequestChannel channel_;
  RoomSettings settings_;
  bool connected_ = false;
  std::string nickname_;
  bool inLobby_ = false;
  std::vector<RoomListEntry> roomList_;
  // Set by a successful create or join reply; emptied by a successful leave reply or by
  // resetState().
  std::optional<RoomInfo> room_;
  // The local player's number in room_; 0 stands for none.
  int actor_ = 0;
  double backgroundTimeout_ = 0;
  // Whether a timeout was ever set, and so has to be sent after each login.
  bool backgroundTimeoutSet_ = false;
  // Only its lifetime matters, never the bool. Posted tasks hold weak pointers to it and do
  // nothing once it has expired with the client.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace services
