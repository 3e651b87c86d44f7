#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace server {

// One encoded frame, shared by every connection it is sent to.
using Frame = std::shared_ptr<const std::string>;
inline Frame makeFrame(std::string text) { return std::make_shared<const std::string>(std::move(text)); }

// A connected client as a service core sees it. The transport (a socket session, or the in-process
// endpoint) implements it and owns it; cores keep plain pointers until detach.
class Peer {
 public:
  virtual ~Peer() = default;
  // Queues one frame for the client, in order.
  virtual void send(const Frame& frame) = 0;
  // The same for a frame only this client gets (an answer); a transport that can take the text over
  // does, without sharing it first.
  virtual void sendText(std::string frame) { send(makeFrame(std::move(frame))); }
  // Ends the connection with a reason. The transport calls the core's detach later, never from
  // inside this call.
  virtual void close(std::string_view reason) = 0;
  // The core accepted the client's Authenticate: a transport that gives a deadline for it stops
  // counting.
  virtual void authenticated() {}
  // The client's network address, empty when there is none (in process); limits are kept per address.
  virtual std::string_view address() const { return {}; }
};

}  // namespace server
