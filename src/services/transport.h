#pragma once

#include <string>

namespace services {

// Receives what arrives on a transport, on the device's main thread, never inside a Transport call.
class TransportHandler {
 public:
  virtual ~TransportHandler() = default;
  // One complete frame from the service.
  virtual void onFrame(std::string frame) = 0;
  // The connection ended (refused, lost, or closed by the service); no frame follows.
  virtual void onClosed(std::string reason) = 0;
};

// One connection to a service path ("/rooms", "/chat", "/backend") carrying text frames.
class Transport {
 public:
  virtual ~Transport() = default;

  // Opens a connection to the path; frames sent before it is up wait for it, in order. Opening
  // again first closes the current connection.
  virtual void open(const std::string& path, TransportHandler& handler) = 0;
  // Queues one frame; dropped when the transport is not open.
  virtual void send(std::string frame) = 0;
  // Ends the connection; the handler hears nothing more of it.
  virtual void close() = 0;
  // True from open() (while connecting too) until the connection ends.
  virtual bool isOpen() const = 0;
};

}  // namespace services
