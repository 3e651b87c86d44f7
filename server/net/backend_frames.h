#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "server/frame_service.h"
#include "server/net/backend_worker.h"
#include "server/server_log.h"

namespace server {

// The backend as a frame service, for WebSocket clients on /backend: each request frame is run by
// the backend worker and answered with one reply frame, unless the connection is gone by then.
class BackendFrames : public FrameService {
 public:
  BackendFrames(BackendWorker& worker, boost::asio::any_io_executor executor, ServerLog& log);

  ClientSlot& attach(Peer& peer) override;
  void receive(ClientSlot& client, std::string_view frame) override;
  void receiveOversized(ClientSlot& client, std::size_t bytes) override;
  void detach(ClientSlot& client) override;
  std::size_t maxFrameBytes() const override { return protocol::kMaxBackendBodyBytes; }

 private:
  struct Client : ClientSlot {
    Client(Peer& p, std::uint64_t s) : peer(&p), serial(s) {}
    Peer* peer;
    std::uint64_t serial;
  };

  BackendWorker& worker_;
  boost::asio::any_io_executor executor_;
  ServerLog& log_;
  std::uint64_t nextSerial_ = 1;
  std::unordered_map<std::uint64_t, std::unique_ptr<Client>>
      clients_;  // by serial, so late answers find nobody
};

}  // namespace server
