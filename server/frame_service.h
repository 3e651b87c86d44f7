#pragma once

#include <cstddef>
#include <string_view>

#include "protocol/limits.h"
#include "server/peer.h"

namespace server {

// A core's state for one connection; opaque to transports.
class ClientSlot {
 public:
  virtual ~ClientSlot() = default;
};

// What a transport needs of a service core that speaks frames (the rooms core, the chat core).
// All calls come from one thread.
class FrameService {
 public:
  virtual ~FrameService() = default;
  // A connection opened; the slot stays valid until detach.
  virtual ClientSlot& attach(Peer& peer) = 0;
  // One complete frame from the client.
  virtual void receive(ClientSlot& client, std::string_view frame) = 0;
  // The client sent a frame larger than the transport accepts; its bytes were dropped.
  virtual void receiveOversized(ClientSlot& client, std::size_t bytes) = 0;
  // The connection is gone (closed by either side); the slot is freed.
  virtual void detach(ClientSlot& client) = 0;
  // The largest frame a transport hands over; larger ones go to receiveOversized.
  virtual std::size_t maxFrameBytes() const { return protocol::kMaxFrameBytes; }
};

}  // namespace server
