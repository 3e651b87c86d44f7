#pragma once

#include <boost/json/object.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/cluster/redis_connection.h"

namespace server {

class RedisScript;

// A room as every node's lobby and matchmaking see it.
struct DirectoryRoom {
  std::string name;
  std::string node;       // the node the room lives on
  int maxPlayers = 0;     // as its creator asked (0: the service's cap)
  int capacity = 0;       // seats in all
  int players = 0;        // seats taken, claims included
  bool isOpen = true;
  bool isVisible = true;
  boost::json::object props;       // every property, for matching
  boost::json::object lobbyProps;  // the lobby-visible ones, for lists

  // The room's entry in a lobby list: name, player count, maximum, lobby-visible properties.
  boost::json::object summaryJson() const;
};

// A change of the lobby listing, as the directory publishes it on its lobby channel: a room of
// some node listed or changed (its entry: name, players, maximum, lobby-visible properties), or
// removed from the list; numbered in the order Redis made the changes.
struct LobbyAnnouncement {
  std::string version;
  std::uint64_t seq = 0;
  bool removed = false;
  DirectoryRoom room;  // only the name when removed

  // Reads a published announcement; nothing when the text is not one.
  static std::optional<LobbyAnnouncement> parse(std::string_view payload);
};

// The lobby list of one game version, as of the announcement numbered seq.
struct DirectoryListing {
  std::uint64_t seq = 0;
  std::vector<DirectoryRoom> rooms;
};

// What a sweep found: the nodes whose heartbeat expired, and (game version, room name) of each
// room they held.
struct DirectorySweep {
  std::vector<std::string> nodes;
  std::vector<std::pair<std::string, std::string>> rooms;
};

// The outcome of a seat claim: the room's name and node when a seat was taken, and in a room of
// another node the lease that holds the seat until the player arrives there.
struct SeatClaim {
  enum class Outcome { Claimed, NotFound, Closed, Full };
  Outcome outcome = Outcome::NotFound;
  std::string name;
  std::string node;
  std::uint64_t lease = 0;
};

// The rooms of every node, kept in Redis: which node each lives on, its lobby listing and its free
// seats. A node writes only its own rooms; any node claims seats in any room. A claim runs as one
// Lua script, so however many nodes claim at once, a room never gives out more seats than it has.
// A seat claimed in another node's room is leased for the heartbeat timeout: unless the room's node
// confirms that the player arrived, a sweep gives it back, so that a player lost on the way never
// holds a seat. Each node beats a heartbeat; rooms of a node whose heartbeat has expired are no
// longer listed, matched or claimed, and the next sweep forgets them. Calls block on Redis and throw
// RedisError.
class RoomDirectory {
 public:
  struct Options {
    std::string nodeId;                                   // unique among the nodes sharing the Redis
    std::chrono::milliseconds heartbeatTimeout{5000};     // a node silent this long counts as dead
    std::string prefix = "ludo:";                         // of every key this directory writes
  };

  RoomDirectory(RedisConnection& redis, Options options);

  // Heartbeat
  // Marks this node alive for the heartbeat timeout; beat well within it. False when its heartbeat
  // was gone: it expired (the other nodes may have given this node up and its rooms with it) or
  // Redis lost its data, so that the node's rooms are to be listed again.
  bool beat();
  // Marks this node dead at once, for a node that stops: the next sweep of any node forgets it.
  void stopBeating();
  // Gives back the seats of leases that ran out, and forgets the nodes whose heartbeat expired and
  // their rooms, for the lobbies and the presence of those nodes' users to be told. Every node hears
  // each forgotten node on the gone channel.
  DirectorySweep sweep();

  // Rooms of this node
  // Lists a new room with its creator in its first seat; false when a room of a live node has the
  // name, whichever node that is.
  bool create(std::string_view version, const DirectoryRoom& room);
  // Lists rooms of this node again, each with its players (DirectoryRoom::players), after Redis
  // lost them; returns the names refused because a room of another live node has taken them since.
  std::vector<std::string> listAgain(const std::vector<std::pair<std::string, DirectoryRoom>>& roomsByVersion);
  // The room's flags or properties changed.
  void update(std::string_view version, const DirectoryRoom& room);
  // The same as a command to run later, for a node that does not wait for its answer.
  std::vector<std::string> updateCommand(std::string_view version, const DirectoryRoom& room) const;
  // A player left the room; its seat is free again.
  void release(std::string_view version, std::string_view name);
  std::vector<std::string> releaseCommand(std::string_view version, std::string_view name) const;
  // The player of a leased seat in this node's room arrived: the room's node counts the seat from now
  // on, as a seat claimed here. As a command to run later.
  std::vector<std::string> confirmCommand(std::string_view version, std::string_view name, std::uint64_t lease) const;
  // The room is gone.
  void remove(std::string_view version, std::string_view name);
  std::vector<std::string> removeCommand(std::string_view version, std::string_view name) const;

  // Seats, in rooms of any node
  // Takes a seat in the named room when it exists, is open and has one free; leased when the room is
  // another node's.
  SeatClaim claim(std::string_view version, std::string_view name);
  // Takes a seat in the oldest listed room with a free seat whose properties match expected (every
  // key equal; an expected null: the key absent) and, unless maxPlayers is 0, whose maximum is
  // maxPlayers. NotFound when none has.
  SeatClaim claimRandom(std::string_view version, const boost::json::object& expected, int maxPlayers);

  // Lobby
  // The open and visible rooms of live nodes, oldest first.
  std::vector<DirectoryRoom> listed(std::string_view version) { return listing(version).rooms; }
  DirectoryListing listing(std::string_view version);

  const std::string& nodeId() const { return options_.nodeId; }
  const Options& options() const { return options_; }
  // Channels to subscribe to: every change of a lobby listing (LobbyAnnouncement), made by the
  // script that changed it; the id of every node a sweep forgot.
  std::string lobbyChannel() const { return options_.prefix + "lobby"; }
  std::string goneChannel() const { return options_.prefix + "gone"; }

 private:
  std::vector<std::string> createCommand(std::string_view version, const DirectoryRoom& room, bool again) const;
  std::vector<std::string> scriptCommand(const RedisScript& script, std::vector<std::string> keys,
                                         std::vector<std::string> args) const;
  RedisReply script(const RedisScript& script, std::vector<std::string> keys, std::vector<std::string> args);
  std::string nodeKey(std::string_view node) const;
  std::string roomKeyPrefix(std::string_view version) const;
  std::string roomKey(std::string_view version, std::string_view name) const;
  std::string lobbySet(std::string_view version) const;  // the open and visible rooms, by age
  std::string seats(std::string_view version) const;
  std::string nodeRooms(std::string_view node) const;
  std::string leases() const { return options_.prefix + "leases"; }  // lease: room key and age
  std::string leaseDeadlines() const { return options_.prefix + "lease-deadlines"; }

  RedisConnection& redis_;
  Options options_;
};

}  // namespace server
