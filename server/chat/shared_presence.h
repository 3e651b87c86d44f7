#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// A user's status as the chat service shows it.
struct PresenceStatus {
  int status = 0;
  std::string message;
};

// What the chat core asks of the presence several nodes share, when it runs as one of them: it
// tells where its users are and what they show, asks after users of other nodes and routes private
// messages to them. Status changes of every node, this one's included, come back to the core
// through ChatCore::statusChanged, so that every watcher hears them in one order; a user who signs
// in on another node since is told to the core through ChatCore::signedInElsewhere, so that a user
// keeps one chat connection across nodes as on one node. Implementations never throw: when the
// shared state cannot be reached they answer as if the user were offline.
class SharedPresence {
 public:
  virtual ~SharedPresence() = default;

  // The user is connected here, on the connection of that serial, with a status; announce: every
  // node's watchers hear of it.
  virtual void online(std::string_view userId, std::uint64_t connection, const PresenceStatus& status,
                      bool announce) = 0;
  // The user's connection here ended; announce: its watchers hear it went offline.
  virtual void offline(std::string_view userId, bool announce) = 0;
  // The status of a user connected to any node; nothing when connected to none.
  virtual std::optional<PresenceStatus> statusOf(std::string_view userId) = 0;
  // Hands the message to the node its recipient is connected to; false when none.
  virtual bool sendPrivateMessage(std::string_view to, std::string_view sender, std::string_view message) = 0;
};

}  // namespace server
