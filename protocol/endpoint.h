#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace protocol {

// The client's side of one connection to a service, whatever carries it (a socket, or a server core
// in the same process).

// Receives what the service sends on one connection.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // One reply or push frame.
  virtual void onFrame(std::string frame) = 0;
  // The service ended the connection; no frame follows.
  virtual void onClosed(std::string reason) = 0;
};

// One open connection.
class Connection {
 public:
  virtual ~Connection() = default;
  // Sends one request frame.
  virtual void send(std::string frame) = 0;
  // Ends the connection; the service sees a disconnect. Destroying the connection does the same.
  virtual void close() = 0;
};

// Opens connections to the services by path: "/rooms", "/chat" or "/backend" (the backend answers each
// request frame with one reply frame). Nothing (nullptr) for any other path.
class Endpoint {
 public:
  virtual ~Endpoint() = default;
  virtual std::unique_ptr<Connection> connect(std::string_view path, FrameSink& sink) = 0;
};

}  // namespace protocol
