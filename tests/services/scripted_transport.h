#pragma once

// A transport whose far end is the test: it records what the client sends and hands frames and
// closes to the handler when the test says, on the device's next frame as a network would.

#include <string>
#include <vector>

#include "engine/device.h"
#include "services/transport.h"

namespace services::test {

class ScriptedTransport : public Transport {
 public:
  explicit ScriptedTransport(engine::Device& device) : device_(device) {}

  void open(const std::string& path, protocol::FrameSink& handler) override {
    opened.push_back(path);
    handler_ = &handler;
  }
  void send(std::string frame) override {
    if (handler_ != nullptr) sent.push_back(std::move(frame));
  }
  void close() override {
    handler_ = nullptr;
    ++closes;
  }
  bool isOpen() const override { return handler_ != nullptr; }

  // The far end
  void reply(std::string frame) {
    protocol::FrameSink* h = handler_;
    device_.post([this, h, frame = std::move(frame)]() mutable {
      if (h == handler_ && h != nullptr) h->onFrame(std::move(frame));
    });
  }
  void drop(std::string reason) {
    protocol::FrameSink* h = handler_;
    device_.post([this, h, reason = std::move(reason)]() mutable {
      if (h != handler_ || h == nullptr) return;
      handler_ = nullptr;
      h->onClosed(std::move(reason));
    });
  }

  std::vector<std::string> opened;
  std::vector<std::string> sent;
  int closes = 0;

 private:
  engine::Device& device_;
  protocol::FrameSink* handler_ = nullptr;
};

}  // namespace services::test
