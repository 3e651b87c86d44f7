#pragma once

#include <string>

#include "services/session_link.h"
#include "services/transport.h"

namespace engine {
class Device;
}

namespace services {

// The backend over HTTP: each request frame becomes "POST <path>/<op>" with the body as JSON and
// the session ticket in the header X-Session, and each answer comes back as the reply frame of that
// request. Requests go one at a time over one kept-alive connection on this transport's network
// thread; a request the network fails is answered with a "DISCONNECTED" reply, and the next one
// connects again.
class HttpTransport : public Transport {
 public:
  HttpTransport(engine::Device& device, std::string host, std::string port);
  ~HttpTransport() override;
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  void open(const std::string& path, protocol::FrameSink& handler) override;
  void send(std::string frame) override;
  void close() override;
  bool isOpen() const override { return link_.isOpen(); }

 private:
  class Session;

  SessionLink<Session> link_;
};

}  // namespace services
