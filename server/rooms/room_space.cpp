/*
 * Keeps the rooms in two maps that change together: the one by age owns them, the one by name
 * holds plain pointers into it.
 */
#include "server/rooms/room_space.h"

#include <cassert>

namespace server {

Room* RoomSpace::find(std::string_view name) {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

Room& RoomSpace::create(std::string name, Room::Options options) {
  assert(find(name) == nullptr);
  // Ages run 1, 2, 3 and are not reused after a removal.
  const std::uint64_t age = nextAge_++;
  auto room = std::make_unique<Room>(name, age, std::move(options));
  // Moving the owning pointer into the map leaves the room where it is, so this reference stays
  // valid.
  Room& ref = *room;
  byAge_.emplace(age, std::move(room));
  byName_.emplace(std::move(name), &ref);
  return ref;
}

Room* RoomSpace::findRandom(const boost::json::object& expected, int maxPlayers) {
  for (const auto& [age, room] : byAge_) {
    if (room->isListed() && !room->isFull() && room->matches(expected, maxPlayers)) return room.get();
  }
  return nullptr;
}

std::vector<boost::json::object> RoomSpace::listed() const {
  std::vector<boost::json::object> out;
  for (const auto& [age, room] : byAge_) {
    if (room->isListed()) out.push_back(room->summaryJson());
  }
  return out;
}

// The age entry goes last: erasing it destroys the room, which the lobby call and the name lookup
// still read.
void RoomSpace::remove(Room& room) {
  assert(room.isEmpty());
  lobby_.roomRemoved(room);
  byName_.erase(room.name());
  byAge_.erase(room.age());
}

}  // namespace server
