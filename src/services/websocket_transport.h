#pragma once

#include <memory>
#include <string>

#include "services/io_thread.h"
#include "services/main_thread_delivery.h"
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

  void open(const std::string& path, TransportHandler& handler) override;
  void send(std::string frame) override;
  void close() override;
  bool isOpen() const override { return delivery_.active(); }

 private:
  class Session;

  std::string host_;
  std::string port_;
  MainThreadDelivery delivery_;
  std::shared_ptr<Session>
      session_;  // touched on the main thread only; the session runs on the network thread
  IoThread io_;  // declared last: joined before anything above goes
};

}  // namespace services
