/*
 * Turns calls about rooms and seats into Lua scripts run in Redis, and turns their replies into
 * the directory's types. Each operation builds its keys with the small key functions, passes
 * through scriptCommand, and then either runs at once or is handed back as a command for the
 * caller to run later. The decisions that nodes could race on are made inside the scripts, while
 * matching on properties is done here on a list of candidates. The object holds no room state of
 * its own, only the connection and its options, so what one node writes is seen by the next call
 * of another.
 */
#include "server/cluster/room_directory.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <charconv>

#include "server/cluster/redis_script.h"
#include "server/cluster/room_directory_scripts.h"

namespace server {

namespace json = boost::json;

namespace {

// Numbers come back in two forms: as integers from a script's own arithmetic, as text from hash
// fields and GET. Text that does not start with a number, or does not fit, leaves 0.
std::int64_t toInt64(const RedisReply& reply) {
  if (reply.kind == RedisReply::Kind::Integer) return reply.integer;
  std::int64_t value = 0;
  std::from_chars(reply.text.data(), reply.text.data() + reply.text.size(), value);
  return value;
}

int toInt(const RedisReply& reply) {
  if (reply.kind == RedisReply::Kind::Integer) return static_cast<int>(reply.integer);
  int value = 0;
  std::from_chars(reply.text.data(), reply.text.data() + reply.text.size(), value);
  return value;
}

// Directory texts were written by nodes from JSON objects; anything else reads as empty.
json::object toObject(const RedisReply& reply) {
  // With an error code passed in, malformed text is reported through ec instead of thrown, so one
  // bad entry does not end the reading of a whole list.
  boost::system::error_code ec;
  json::value value = json::parse(reply.text, ec);
  if (ec || !value.is_object()) return {};
  return std::move(value.as_object());
}

// The scripts compare the open, visible and again flags with the text '1'.
std::string flag(bool value) { return value ? "1" : "0"; }

// The helpers are Lua locals, seen only by code after them in the same script, so they have to
// come first in each script's text.
std::string withHelpers(std::string_view body) { return std::string(directory_scripts::kHelpers) + std::string(body); }

// Made before main, so that every connection loads them when it connects.
const RedisScript kCreate(withHelpers(directory_scripts::kCreate));
const RedisScript kClaim(withHelpers(directory_scripts::kClaim));
const RedisScript kConfirm(withHelpers(directory_scripts::kConfirm));
const RedisScript kCandidates(withHelpers(directory_scripts::kCandidates));
const RedisScript kUpdate(withHelpers(directory_scripts::kUpdate));
const RedisScript kRelease(withHelpers(directory_scripts::kRelease));
const RedisScript kRemove(withHelpers(directory_scripts::kRemove));
const RedisScript kListed(withHelpers(directory_scripts::kListed));
const RedisScript kSweep(withHelpers(directory_scripts::kSweep));

// A maxPlayers of 0 accepts any maximum. An expected null accepts a missing key, and also a key
// present with null: {"map": null} matches {} and {"map": null} but not {"map": 2}. An empty
// expected matches every room.
bool matches(const json::object& props, int max, const json::object& expected, int maxPlayers) {
  if (maxPlayers != 0 && maxPlayers != max) return false;
  for (const auto& kv : expected) {
    const json::value* have = props.if_contains(kv.key());
    if (have == nullptr ? !kv.value().is_null() : *have != kv.value()) return false;
  }
  return true;
}

}  // namespace

// The entry's "props" carries lobbyProps, not props, so properties kept out of the lobby do not
// reach its lists.
json::object DirectoryRoom::summaryJson() const {
  return {{"name", name}, {"playerCount", players}, {"maxPlayers", maxPlayers}, {"props", lobbyProps}};
}

// Announcements come from the directory's own scripts, but are checked like any outside text.
std::optional<LobbyAnnouncement> LobbyAnnouncement::parse(std::string_view payload) {
  boost::system::error_code ec;
  const json::value value = json::parse(payload, ec);
  if (ec || !value.is_object()) return std::nullopt;
  const json::object& body = value.get_object();
  const json::value* version = body.if_contains("v");
  const json::value* seq = body.if_contains("seq");
  // seq is sent as text because, at a thousand a millisecond of clock time, it has sixteen digits,
  // more than cjson writes for a number by default.
  if (version == nullptr || !version->is_string() || seq == nullptr || !seq->is_string()) return std::nullopt;
  LobbyAnnouncement out;
  out.version = version->get_string();
  const std::string_view number = seq->get_string();
  std::from_chars(number.data(), number.data() + number.size(), out.seq);
  // A removal carries only v, seq and the name, so it has to be handled before the checks of a
  // full entry below, which it would fail.
  if (const json::value* removed = body.if_contains("removed"); removed != nullptr && removed->is_string()) {
    out.removed = true;
    out.room.name = removed->get_string();
    return out;
  }
  const json::value* name = body.if_contains("name");
  const json::value* players = body.if_contains("players");
  const json::value* max = body.if_contains("max");
  const json::value* lobby = body.if_contains("lobby");
  if (name == nullptr || !name->is_string() || players == nullptr || !players->is_number() || max == nullptr ||
      !max->is_number() || lobby == nullptr || !lobby->is_string()) {
    return std::nullopt;
  }
  out.room.name = name->get_string();
  // Reading as double accepts a number however JSON spelled it, where a direct conversion to int
  // would throw on one that is not whole.
  out.room.players = static_cast<int>(players->to_number<double>());
  out.room.maxPlayers = static_cast<int>(max->to_number<double>());
  // The lobby field is JSON text inside a JSON string, as the room's hash stores it, so it needs a
  // second parse; wrapping it in a reply reuses toObject, and unreadable text gives empty
  // properties.
  RedisReply text;
  text.text = lobby->get_string();
  out.room.lobbyProps = toObject(text);
  return out;
}

// Only a reference to the connection is kept, so it must outlive the directory.
RoomDirectory::RoomDirectory(RedisConnection& redis, Options options)
    : redis_(redis), options_(std::move(options)) {}

// Every script runs by its digest with its helpers, the lobby channel last.
std::vector<std::string> RoomDirectory::scriptCommand(const RedisScript& script, std::vector<std::string> keys,
                                                      std::vector<std::string> args) const {
  // The helpers find the channel as ARGV[#ARGV] and derive the key of the sequence number from it,
  // so nothing may be appended after it.
  args.push_back(lobbyChannel());
  return script.command(std::move(keys), std::move(args));
}

RedisReply RoomDirectory::script(const RedisScript& code, std::vector<std::string> keys,
                                 std::vector<std::string> args) {
  return redis_.command(scriptCommand(code, std::move(keys), std::move(args)));
}

// Keys: the version is length-prefixed inside room keys, so that no version and name pair can
// spell another pair's key.
std::string RoomDirectory::nodeKey(std::string_view node) const { return options_.prefix + "node:" + std::string(node); }
// With the prefix "ludo:", version "a:b" and name "c" give "ludo:room:3:a:b:c", version "a" and
// name "b:c" give "ludo:room:1:a:b:c"; without the lengths both would be the same key.
std::string RoomDirectory::roomKeyPrefix(std::string_view version) const {
  return options_.prefix + "room:" + std::to_string(version.size()) + ":" + std::string(version) + ":";
}
std::string RoomDirectory::roomKey(std::string_view version, std::string_view name) const {
  return roomKeyPrefix(version) + std::string(name);
}
// No length is needed here, as the version ends the key. The sweep relies on that: it takes
// lobbySet("") as a prefix and appends the version itself.
std::string RoomDirectory::lobbySet(std::string_view version) const {
  return options_.prefix + "listed:" + std::string(version);
}
std::string RoomDirectory::seats(std::string_view version) const { return options_.prefix + "seats:" + std::string(version); }
std::string RoomDirectory::nodeRooms(std::string_view node) const {
  return options_.prefix + "node-rooms:" + std::string(node);
}

// ---- heartbeat

bool RoomDirectory::beat() {
  // SET with GET renews the key and returns its former value in one step, so nil means the
  // heartbeat was gone just before this beat.
  const RedisReply before = redis_.command(
      {"SET", nodeKey(options_.nodeId), "1", "PX", std::to_string(options_.heartbeatTimeout.count()), "GET"});
  // Repeated on each beat because a sweep takes a forgotten node out of this set, and sweeps look
  // for expired heartbeats only among its members.
  redis_.command({"SADD", options_.prefix + "nodes", options_.nodeId});
  return !before.isNil();
}

// The id stays in the nodes set on purpose: that is where the next sweep finds it without a
// heartbeat and clears its rooms.
void RoomDirectory::stopBeating() { redis_.command({"DEL", nodeKey(options_.nodeId)}); }

DirectorySweep RoomDirectory::sweep() {
  // Key functions called with an empty name yield the bare prefixes, to which the script appends
  // the nodes and versions it comes across.
  const RedisReply reply = script(kSweep, {options_.prefix + "nodes", leases(), leaseDeadlines()},
                                  {nodeKey(""), nodeRooms(""), lobbySet(""), seats(""), goneChannel()});
  DirectorySweep found;
  for (const RedisReply& node : reply.at(0).elements) found.nodes.push_back(node.text);
  const auto& rooms = reply.at(1).elements;
  // The rooms arrive flat as version, name, version, name; writing the bound as i + 1 keeps it
  // from wrapping below zero on an empty list.
  for (std::size_t i = 0; i + 1 < rooms.size(); i += 2) found.rooms.emplace_back(rooms[i].text, rooms[i + 1].text);
  return found;
}

// ---- rooms of this node

std::vector<std::string> RoomDirectory::createCommand(std::string_view version, const DirectoryRoom& room,
                                                     bool again) const {
  // The order must follow the KEYS and ARGV of kCreate. A new room is counted with one player
  // whatever room.players says; only a room listed again brings its own count.
  return scriptCommand(
      kCreate,
      {roomKey(version, room.name), lobbySet(version), seats(version), options_.prefix + "age", nodeRooms(options_.nodeId)},
      {options_.nodeId, nodeKey(""), room.name, std::to_string(room.capacity), std::to_string(room.maxPlayers),
       flag(room.isOpen), flag(room.isVisible), json::serialize(room.props), json::serialize(room.lobbyProps),
       std::string(version), nodeRooms(""), again ? std::to_string(room.players) : "1", flag(again)});
}

bool RoomDirectory::create(std::string_view version, const DirectoryRoom& room) {
  return redis_.command(createCommand(version, room, false)).integer == 1;
}

// One round trip for all, since a node may hold many rooms.
std::vector<std::string> RoomDirectory::listAgain(const std::vector<std::pair<std::string, DirectoryRoom>>& roomsByVersion) {
  std::vector<std::vector<std::string>> commands;
  for (const auto& [version, room] : roomsByVersion) commands.push_back(createCommand(version, room, true));
  const std::vector<RedisReply> replies = redis_.pipeline(commands);
  std::vector<std::string> refused;
  for (std::size_t i = 0; i < replies.size(); ++i) {
    // Replies stand in the order of the commands, so the index leads back to the room that was
    // refused.
    if (replies[i].integer != 1) refused.push_back(roomsByVersion[i].second.name);
  }
  return refused;
}

void RoomDirectory::update(std::string_view version, const DirectoryRoom& room) {
  redis_.command(updateCommand(version, room));
}

std::vector<std::string> RoomDirectory::updateCommand(std::string_view version, const DirectoryRoom& room) const {
  // The player count is not sent: claims and releases from several nodes change it in Redis, and a
  // node's own figure could overwrite a seat just claimed. The key order also differs from
  // kCreate's, with seats before the lobby set.
  return scriptCommand(kUpdate, {roomKey(version, room.name), seats(version), lobbySet(version)},
                       {options_.nodeId, room.name, flag(room.isOpen), flag(room.isVisible),
                        json::serialize(room.props), json::serialize(room.lobbyProps)});
}

void RoomDirectory::release(std::string_view version, std::string_view name) {
  redis_.command(releaseCommand(version, name));
}

std::vector<std::string> RoomDirectory::releaseCommand(std::string_view version, std::string_view name) const {
  return scriptCommand(kRelease, {roomKey(version, name), seats(version)}, {options_.nodeId, std::string(name)});
}

std::vector<std::string> RoomDirectory::confirmCommand(std::string_view version, std::string_view name,
                                                      std::uint64_t lease) const {
  // The claim has already counted the seat, so confirming a live lease only deletes it. If a claim
  // took a room of 4 from 2 to 3 players and a sweep then put it back to 2, a late confirm counts
  // it to 3 again.
  return scriptCommand(kConfirm, {roomKey(version, name), seats(version), leases(), leaseDeadlines()},
                       {options_.nodeId, std::string(name), std::to_string(lease)});
}

void RoomDirectory::remove(std::string_view version, std::string_view name) {
  redis_.command(removeCommand(version, name));
}

std::vector<std::string> RoomDirectory::removeCommand(std::string_view version, std::string_view name) const {
  // The script acts only if the room still belongs to this node, so a late removal cannot delete a
  // room another node has since made under the name.
  return scriptCommand(kRemove, {roomKey(version, name), lobbySet(version), seats(version), nodeRooms(options_.nodeId)},
                       {options_.nodeId, std::string(name)});
}

// ---- seats

SeatClaim RoomDirectory::claim(std::string_view version, std::string_view name) {
  const RedisReply reply = script(
      kClaim,
      {roomKey(version, name), seats(version), leases(), leaseDeadlines(), options_.prefix + "lease-counter"},
      {nodeKey(""), std::string(name), options_.nodeId, std::to_string(options_.heartbeatTimeout.count())});
  SeatClaim result;
  result.name = name;
  const std::string& outcome = reply.at(0).text;
  if (outcome == "ok") {
    result.outcome = SeatClaim::Outcome::Claimed;
    result.node = reply.at(1).text;
    // The third element is there only for a room of another node. Leases are counted up from 1, so
    // a lease of 0 means that there is nothing to confirm.
    if (reply.elements.size() > 2) result.lease = static_cast<std::uint64_t>(reply.elements[2].integer);
  } else if (outcome == "closed") {
    result.outcome = SeatClaim::Outcome::Closed;
  } else if (outcome == "full") {
    result.outcome = SeatClaim::Outcome::Full;
  }
  // The remaining answer, "missing", leaves the default NotFound; the name is filled in whatever
  // the outcome.
  return result;
}

// Matching runs here, with the same JSON equality as a room of one node; a candidate filled by
// another claim in between is passed over for the next.
SeatClaim RoomDirectory::claimRandom(std::string_view version, const json::object& expected, int maxPlayers) {
  const RedisReply candidates =
      script(kCandidates, {seats(version)}, {nodeKey(""), roomKeyPrefix(version)});
  // Candidates come as name, maximum and properties, oldest room first, so the first match that
  // can be claimed is the oldest.
  for (std::size_t i = 0; i + 2 < candidates.elements.size(); i += 3) {
    const int max = toInt(candidates.elements[i + 1]);
    if (!matches(toObject(candidates.elements[i + 2]), max, expected, maxPlayers)) continue;
    SeatClaim claimed = claim(version, candidates.elements[i].text);
    // The list may be out of date by now, so claim checks the room again; closed, full or vanished
    // rooms all just move the search on. If none is left, the result is NotFound, even when a
    // match was lost to another claim.
    if (claimed.outcome == SeatClaim::Outcome::Claimed) return claimed;
  }
  return {};
}

// ---- lobby

DirectoryListing RoomDirectory::listing(std::string_view version) {
  const RedisReply reply = script(kListed, {lobbySet(version)}, {nodeKey(""), roomKeyPrefix(version)});
  DirectoryListing listing;
  if (reply.elements.empty()) return listing;
  // Read in the same script run as the rooms, so announcements numbered up to seq are already
  // reflected in the list and later ones are not. It needs 64 bits.
  listing.seq = static_cast<std::uint64_t>(toInt64(reply.elements[0]));
  std::vector<DirectoryRoom>& out = listing.rooms;
  // Element 0 is the sequence number, then four per room: a reply of 9 elements holds two rooms,
  // at 1 and 5. Node, capacity and props are not sent and keep their defaults.
  for (std::size_t i = 1; i + 3 < reply.elements.size(); i += 4) {
    DirectoryRoom room;
    room.name = reply.elements[i].text;
    room.players = toInt(reply.elements[i + 1]);
    room.maxPlayers = toInt(reply.elements[i + 2]);
    room.lobbyProps = toObject(reply.elements[i + 3]);
    out.push_back(std::move(room));
  }
  return listing;
}

}  // namespace server
