#pragma once

#include <memory>
#include <string_view>

#include "protocol/endpoint.h"
#include "server/backend_port.h"
#include "server/frame_service.h"
#include "server/timer_queue.h"

namespace server {

// The services as a client in the same process reaches them: "/rooms" and "/chat" go to their cores,
// "/backend" to the backend, one reply frame per request frame. Frames reach the client's sink on the
// next pass of the timer queue, so a client may act from inside its sink. Connections must not
// outlive the endpoint's cores.
class InProcessEndpoint : public protocol::Endpoint {
 public:
  InProcessEndpoint(TimerQueue& timers, FrameService& rooms, FrameService& chat, BackendPort& backend);

  std::unique_ptr<protocol::Connection> connect(std::string_view path, protocol::FrameSink& sink) override;

 private:
  TimerQueue& timers_;
  FrameService& rooms_;
  FrameService& chat_;
  BackendPort& backend_;
};

}  // namespace server
