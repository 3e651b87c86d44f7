#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/cluster/redis_connection.h"

namespace server {

// A user's chat presence as every node sees it.
struct PresenceEntry {
  std::string node;
  int status = 0;
  std::string message;
};

// Who is online on which node, kept in Redis next to the room directory's node heartbeats: a
// user's status changes are published to every node, and a private message is published to the
// node its recipient is on. Entries of a node whose heartbeat expired count as offline, and the
// room directory's sweep of that node tells every node those users went offline. Calls block on
// Redis and throw RedisError.
class PresenceDirectory {
 public:
  struct Options {
    std::string nodeId;
    std::string prefix = "ludo:";
  };

  PresenceDirectory(RedisConnection& redis, Options options);

  // The user is online on this node, on the connection of that serial, with a status (0 for
  // connected but not shown); announce: every node hears of the change on the status channel. When
  // the user was online on another live node, that node hears on its message channel that its
  // connection of the user was replaced ({"replaced": user, "connection": serial}), and the watchers
  // hear the user's status there end, as when a connection replaces another on one node.
  void setOnline(std::string_view userId, std::uint64_t connection, int status, std::string_view message,
                 bool announce = true);
  // The same as a command, for many users in one round trip; again: for a node listing its users
  // once more after Redis lost them, which replaces no connection of another node but answers 0.
  std::vector<std::string> onlineCommand(std::string_view userId, std::uint64_t connection, int status,
                                         std::string_view message, bool announce, bool again) const;
  // The user left this node; nothing happens when another node has taken the user since.
  // announce: every node hears the user went offline.
  void setOffline(std::string_view userId, bool announce = true);
  // The user's presence when online on a live node.
  std::optional<PresenceEntry> find(std::string_view userId);

  // Publishes the message to the node the recipient is on; false when the recipient is online on
  // no live node.
  bool sendPrivateMessage(std::string_view to, std::string_view sender, std::string_view message);

  // Channels to subscribe to: every status change (a JSON object with userId, status and maybe
  // message), and the private messages for this node's users (to, sender, message) and the
  // replacements of their connections.
  std::string statusChannel() const { return options_.prefix + "status"; }
  std::string messageChannel() const { return options_.prefix + "messages:" + options_.nodeId; }

  // Forgets the presence of every user of a node the room directory found dead, and tells every
  // node they went offline; the users forgotten.
  std::vector<std::string> forgetNode(std::string_view node);

 private:
  std::string presenceKey(std::string_view userId) const;
  std::string nodeUsers(std::string_view node) const;

  RedisConnection& redis_;
  Options options_;
};

}  // namespace server
