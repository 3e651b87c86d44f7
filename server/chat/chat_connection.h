#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/frame_service.h"

namespace server {

// The chat core's state for one connection.
struct ChatConnection : ClientSlot {
  ChatConnection(Peer& p, std::uint64_t s) : peer(&p), serial(s) {}

  Peer* peer;
  std::uint64_t serial;  // names the connection in the log
  std::string userId;    // set by Authenticate
  int status = 0;        // 0 offline until the client sets its own
  std::string statusMessage;
  bool closing = false;               // the core ended the connection; frames are ignored until detach
  std::vector<std::string> channels;  // subscribed
  std::vector<std::string> friends;   // users whose status this client hears
};

}  // namespace server
