#pragma once

#include <string>

#include "services/session_link.h"
#include "services/transport.h"

namespace engine {
class Device;
}

namespace services {

// A WebSocket connection to the server (Boost.Beast). The socket lives on this transport's own
// network thread; frames and the close report are queued to the device's main thread. Text frames
// up to the protocol's server-frame limit; a larger one ends the connection.
class WebSocketTransport : public Transport {
 public:
  WebSocketTransport(engine::Device& device, std::string host, std::string port);
  ~WebSocketTransport() override;
  WebSocketTransport(const WebSocketTransport&) = delete;
  WebSocketTransport& operator=(const WebSocketTransport&) = delete;

  void open(const std::string& path, protocol::FrameSink& handler) override;
  void send(std::string frame) override;
  void close() override;
  bool isOpen() const override { return link_.isOpen(); }

 private:
  class Session;

  SessionLink<Session> link_;
};

}  // namespace services
