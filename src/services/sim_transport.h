#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/random.h"
#include "protocol/endpoint.h"
#include "services/transport.h"

namespace engine {
class Device;
}

namespace services {

// A transport to service cores in the same process (a protocol::Endpoint), for tests and the
// simulator. Every frame, each way, takes the virtual latency of this device's link, and frames
// keep their order even when the latency changes; arrivals are delivered by the device's timed
// calls, so they follow the device's virtual clock. Destroying the transport ends its connection at
// once; the endpoint must outlive the device (a closed link may wait in its timed calls).
class SimTransport : public Transport {
 public:
  SimTransport(engine::Device& device, protocol::Endpoint& endpoint, double latencySeconds = 0.0);
  ~SimTransport() override;
  SimTransport(const SimTransport&) = delete;
  SimTransport& operator=(const SimTransport&) = delete;

  // The one-way delay of every later frame.
  void setLatency(double seconds) { latency_ = seconds; }
  double latency() const { return latency_; }
  // Delays every later frame by a further 0..maxSeconds, drawn per frame
  // from a source of its own seeded with `seed`: the frames that follow a
  // slow one wait behind it and then arrive together, in a burst.
  void setJitter(double maxSeconds, std::uint64_t seed);
  // Where the latency is counted from: by default the device's clock. A world whose phones lag it
  // between their frames gives the moment it is at, on this device's game clock, so that what the
  // service sends a lagging phone still arrives a latency after it was sent.
  void setClock(std::function<double()> now) { clock_ = std::move(now); }

  // Transport
  void open(const std::string& path, protocol::FrameSink& handler) override;
  void send(std::string frame) override;
  void close() override;
  bool isOpen() const override { return link_ != nullptr; }

  // Faults for tests
  // Hands a frame to the handler as if the service had sent it (after the latency).
  void injectFrame(std::string frame);
  // Ends the connection as a lost link would: the service sees a disconnect now, the handler
  // hears of it after the latency.
  void dropConnection(std::string reason);

 private:
  struct Link;
  // Frames and the close from the service (or a test) on their way to the handler.
  void deliverDown(std::string frame);
  void deliverClose(std::string reason);
  // The delay after which something sent now arrives, never before what was sent earlier.
  double arrivalDelay(double& lastArrival);

  engine::Device& device_;
  protocol::Endpoint& endpoint_;
  double latency_;
  double jitter_ = 0;
  std::function<double()> clock_;
  std::unique_ptr<engine::Random> jitterDraws_;  // made by setJitter: most links never draw
  std::shared_ptr<Link> link_;
};

}  // namespace services
