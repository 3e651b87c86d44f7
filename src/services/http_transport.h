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

  void open(const std::string& path, TransportHandler& handler) override;
  void send(std::string frame) override;
  void close() override;
  bool isOpen() const override { return delivery_.active(); }

 private:
  class Session;

  std::string host_;
  std::string port_;
  MainThreadDelivery delivery_;
  std::uint64_t generation_ = 0;
  std::shared_ptr<Session> session_;  // touched on the main thread only
  IoThread io_;                       // declared last: joined before anything above goes
};

}  // namespace services
