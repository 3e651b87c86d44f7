#pragma once

#include <string>

#include "protocol/endpoint.h"

namespace services {

// One connection to a service path ("/rooms", "/chat", "/backend") carrying text frames.
class Transport {
 public:
  virtual ~Transport() = default;

  // Opens a connection to the path; frames sent before it is up wait for it, in order. Opening
  // again first closes the current connection. The sink hears what arrives on the device's main
  // thread, never inside a Transport call; onClosed when the connection is refused, lost or
  // closed by the service.
  virtual void open(const std::string& path, protocol::FrameSink& sink) = 0;
  // Queues one frame; dropped when the transport is not open.
  virtual void send(std::string frame) = 0;
  // Ends the connection; the sink hears nothing more of it.
  virtual void close() = 0;
  // True from open() (while connecting too) until the connection ends.
  virtual bool isOpen() const = 0;
};

}  // namespace services
