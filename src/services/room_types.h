#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace services {

// The content of a raised event: none, a 32-bit integer or a text.
using EventContent = std::variant<std::monostate, std::int32_t, std::string>;

// One custom room property: none, true/false, an integer or a text.
using PropertyValue = std::variant<std::monostate, bool, std::int64_t, std::string>;
using Properties = std::map<std::string, PropertyValue>;

// What the room service is told before connecting. The port is the one the client actually uses.
struct RoomSettings {
  std::string appId;
  std::string region = "eu";
  int port = 0;
};

// A room to create. An empty name lets the service pick one.
struct RoomOptions {
  int maxPlayers = 0;  // 0: no limit
  bool isOpen = true;
  bool isVisible = true;
  Properties props;
  std::vector<std::string> lobbyProps;  // the keys also shown to clients in the lobby, in order
};

// A player of the current room as the service numbers it.
struct PlayerInfo {
  int actor = 0;
  std::string userId;
  std::string nickname;  // the room-service name: the account id
};

// The room this client is in.
struct RoomInfo {
  std::string name;
  int maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  Properties props;
  std::vector<std::string> lobbyProps;
  std::vector<PlayerInfo> players;  // in the order the service lists them, the local player included
  int masterActor = 0;

  int playerCount() const { return static_cast<int>(players.size()); }
};

// A room seen in the lobby: open and visible, with its lobby-visible properties only.
struct RoomListEntry {
  std::string name;
  int playerCount = 0;
  int maxPlayers = 0;
  Properties props;
};

}  // namespace services
