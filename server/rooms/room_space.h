#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/rooms/lobby.h"
#include "server/rooms/room.h"

namespace server {

// The rooms of one game version and their lobby. Clients of different versions live in different
// spaces and never meet.
class RoomSpace {
 public:
  explicit RoomSpace(std::string version) : version_(std::move(version)) {}
  const std::string& version() const { return version_; }

  // Rooms
  Room* find(std::string_view name);
  // Creates a room under a name no room of this space has.
  Room& create(std::string name, Room::Options options);
  // The earliest created room that is listed, not full and matches; nothing when none does.
  Room* findRandom(const boost::json::object& expected, int maxPlayers);
  // Deletes an empty room, telling the lobby.
  void remove(Room& room);
  const Lobby::Rooms& rooms() const { return byAge_; }
  // The lobby list entries of the listed rooms, oldest first.
  std::vector<boost::json::object> listed() const;

  // Lobby and connections
  Lobby& lobby() { return lobby_; }
  std::size_t clients = 0;  // connections authenticated with this version

 private:
  std::string version_;
  std::uint64_t nextAge_ = 1;
  Lobby::Rooms byAge_;
  std::unordered_map<std::string, Room*> byName_;
  Lobby lobby_;
};

}  // namespace server
