/*
 * Holds one room's members, flags and properties, and renders them as JSON for the lobby and for
 * players. Members stay in join order, since add appends and remove keeps the rest in sequence,
 * and the one at the front is the master. The room sends nothing itself: remove, setFlags and
 * mergeProps return what changed so that the caller can tell others. Clients are held by plain
 * pointer and read when needed, so they must stay alive while they are members.
 */
#include "server/rooms/room.h"

#include <algorithm>
#include <boost/json/value.hpp>

#include "protocol/limits.h"
#include "protocol/operations.h"
#include "server/rooms/room_connection.h"

namespace server {
namespace json = boost::json;

Room::Room(std::string name, std::uint64_t age, Options options)
    : name_(std::move(name)), age_(age), options_(std::move(options)) {}

int Room::capacity() const {
  // A maxPlayers of 0 means the room sets no limit of its own, so the protocol's limit applies.
  return options_.maxPlayers == 0 ? protocol::kMaxPlayersLimit : options_.maxPlayers;
}

bool Room::isFull() const { return members_.size() >= static_cast<std::size_t>(capacity()); }

bool Room::hasUser(std::string_view userId) const {
  return std::any_of(members_.begin(), members_.end(),
                     [userId](const Member& m) { return m.client->userId == userId; });
}

// Only the byte patterns of the refused characters are looked for; the envelope has already
// checked that the text is UTF-8.
bool Room::printableName(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7f) return false;
    // Past the end this is 0, which matches none of the ranges below, so a trailing lead byte
    // reads nothing beyond the text.
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (b == 0xc2 && next >= 0x80 && next <= 0x9f) return false;  // U+0080..U+009F
    if (b == 0xe2 && next == 0x80 && i + 2 < text.size()) {
      const auto third = static_cast<unsigned char>(text[i + 2]);
      if (third == 0xa8 || third == 0xa9) return false;  // U+2028, U+2029
    }
  }
  return true;
}

// Checks neither capacity nor a duplicate user; callers test isFull and hasUser first. Numbers
// come from a counter that removal does not wind back: if actor 2 leaves a room of 1, 2 and 3, the
// next to join gets 4.
int Room::add(RoomConnection& client) {
  const int actor = nextActor_++;
  members_.push_back({actor, &client});
  return actor;
}

// True means the master left and the new front member, if there is one, takes over. False covers
// both an ordinary member and a client that was not in the room. With actors 1, 2, 3, removing 1
// returns true and leaves 2 as master.
bool Room::remove(const RoomConnection& client) {
  auto it =
      std::find_if(members_.begin(), members_.end(), [&](const Member& m) { return m.client == &client; });
  if (it == members_.end()) return false;
  // Must be read before the erase, which invalidates the iterator.
  const bool wasMaster = it == members_.begin();
  members_.erase(it);
  return wasMaster;
}

bool Room::setFlags(std::optional<bool> isOpen, std::optional<bool> isVisible) {
  // An absent flag is compared with its own current value and so never counts as a change; the
  // comparison has to come before the assignments below.
  const bool changed = options_.isOpen != isOpen.value_or(options_.isOpen) ||
                       options_.isVisible != isVisible.value_or(options_.isVisible);
  options_.isOpen = isOpen.value_or(options_.isOpen);
  options_.isVisible = isVisible.value_or(options_.isVisible);
  return changed;
}

// The merge is tried on a copy so that a refused change leaves the room as it was.
protocol::Result<bool> Room::mergeProps(const json::object& changes) {
  json::object merged = options_.props;
  bool lobbyChanged = false;
  for (const auto& kv : changes) {
    if (kv.value().is_null()) {
      // Null deletes a property; deleting one that is not there does nothing.
      merged.erase(kv.key());
    } else {
      merged[kv.key()] = kv.value();
    }
    const bool visible = std::find(options_.lobbyKeys.begin(), options_.lobbyKeys.end(),
                                   std::string_view(kv.key())) != options_.lobbyKeys.end();
    // Counts any named lobby key, even if its value stays the same, so true means the lobby entry
    // may have changed.
    lobbyChanged = lobbyChanged || visible;
  }
  // The limits apply to the merged result, not to the changes: a room at its property limit can
  // still swap one property for another in a single call.
  if (merged.size() > protocol::kMaxRoomProperties ||
      protocol::propertyBytes(merged) > protocol::kMaxRoomPropertyBytes) {
    return protocol::Error{protocol::ErrorCode::LimitExceeded, "room properties would exceed their limit"};
  }
  options_.props = std::move(merged);
  return lobbyChanged;
}

bool Room::matches(const json::object& expected, int maxPlayers) const {
  // Zero accepts any size. Otherwise the raw setting is compared, not capacity(), so a room set to
  // 0 does not match a request for the protocol's limit.
  if (maxPlayers != 0 && maxPlayers != options_.maxPlayers) return false;
  for (const auto& kv : expected) {
    const json::value* have = options_.props.if_contains(kv.key());
    // An expected null matches a property the room lacks, in line with mergeProps, where null
    // deletes. Properties that were not asked about are ignored.
    if (have == nullptr ? !kv.value().is_null() : *have != kv.value()) return false;
  }
  return true;
}

json::object Room::lobbyProps() const {
  json::object visible;
  for (const std::string& key : options_.lobbyKeys) {
    // A lobby key with no current property is left out instead of being sent as null.
    if (const json::value* v = options_.props.if_contains(key)) visible[key] = *v;
  }
  return visible;
}

json::object Room::summaryJson() const {
  // maxPlayers goes out as configured, so 0 reaches clients as 0 and not as the effective
  // capacity.
  return {{"name", name_}, {"playerCount", members_.size()}, {"maxPlayers", options_.maxPlayers}, {"props", lobbyProps()}};
}

json::object Room::fullJson() const {
  json::array keys;
  for (const std::string& key : options_.lobbyKeys) keys.emplace_back(key);
  return {{"name", name_},
          {"maxPlayers", options_.maxPlayers},
          {"isOpen", options_.isOpen},
          {"isVisible", options_.isVisible},
          {"props", options_.props},
          {"lobbyProps", std::move(keys)}};
}

// Entries follow join order, so the first one is the master.
json::array Room::playersJson() const {
  json::array players;
  for (const Member& m : members_) {
    players.push_back(
        json::object{{"actor", m.actor}, {"userId", m.client->userId}, {"nickname", m.client->nickname}});
  }
  return players;
}

}  // namespace server
