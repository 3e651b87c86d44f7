#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "services/transport.h"

namespace engine {
class Device;
}

namespace services {

// Carries what a network thread receives to the device's main thread, to the handler of the
// connection that is current there. Each connection is a generation: once it ended on the main
// thread, whatever was still on its way from it is dropped.
class MainThreadDelivery {
 public:
  explicit MainThreadDelivery(engine::Device& device);
  // Nothing posted before is delivered afterwards.
  ~MainThreadDelivery();
  MainThreadDelivery(const MainThreadDelivery&) = delete;
  MainThreadDelivery& operator=(const MainThreadDelivery&) = delete;

  // Main thread
  // Starts a connection for the handler; returns its generation.
  std::uint64_t begin(protocol::FrameSink& handler);
  // Ends the current connection without telling its handler.
  void end();
  bool active() const;

  // Any thread
  void frame(std::uint64_t generation, std::string frame);
  // Ends the connection of that generation and tells its handler, after its frames.
  void closed(std::uint64_t generation, std::string reason);

 private:
  struct State {
    protocol::FrameSink* handler = nullptr;  // null while no connection is current
    std::uint64_t generation = 0;
  };

  engine::Device& device_;
  const std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace services
