#include "services/sim_transport.h"

#include <algorithm>

#include "engine/device.h"

namespace services {

// One connection: the service core's side and what is on its way to either end. Scheduled
// deliveries hold the link, so it outlives its transport's close until the last frame is out.
struct SimTransport::Link final : protocol::FrameSink {
  SimTransport* owner = nullptr;  // null once the transport let go of this link
  protocol::FrameSink* handler = nullptr;
  std::unique_ptr<protocol::Connection> connection;
  double lastUp = 0;       // arrival time of the last frame towards the service
  double lastDown = 0;     // arrival time of the last frame towards the client
  const char upTag = 0;    // owner tag of timed calls towards the service
  const char downTag = 0;  // owner tag of timed calls towards the client

  void onFrame(std::string frame) override {
    if (owner != nullptr) owner->deliverDown(std::move(frame));
  }
  void onClosed(std::string reason) override {
    if (owner != nullptr) owner->deliverClose(std::move(reason));
  }
};

SimTransport::SimTransport(engine::Device& device, protocol::Endpoint& endpoint, double latencySeconds)
    : device_(device), endpoint_(endpoint), latency_(latencySeconds) {}

// A transport that goes away takes its connection with it at once, so nothing scheduled on the
// device still refers to the service after the transport's owner is gone.
SimTransport::~SimTransport() {
  if (!link_) return;
  link_->owner = nullptr;
  device_.scheduler().cancelAll(&link_->downTag);
  device_.scheduler().cancelAll(&link_->upTag);
  link_->connection.reset();
}

void SimTransport::open(const std::string& path, protocol::FrameSink& handler) {
  close();
  link_ = std::make_shared<Link>();
  link_->owner = this;
  link_->handler = &handler;
  link_->connection = endpoint_.connect(path, *link_);
  if (!link_->connection) deliverClose("no service at " + path);
}

// The frame reaches the service after the latency, behind every frame sent before it.
void SimTransport::send(std::string frame) {
  if (!link_) return;
  std::weak_ptr<Link> weak = link_;
  device_.scheduler().schedule(&link_->upTag, "SimTransport.send", arrivalDelay(link_->lastUp),
                               [weak, frame = std::move(frame)]() mutable {
                                 auto link = weak.lock();
                                 if (link && link->connection) link->connection->send(std::move(frame));
                               });
}

// Nothing more reaches the handler; the service sees the disconnect once the frames already sent
// have arrived.
void SimTransport::close() {
  if (!link_) return;
  std::shared_ptr<Link> link = std::move(link_);
  link->owner = nullptr;
  device_.scheduler().cancelAll(&link->downTag);
  device_.scheduler().schedule(&link->upTag, "SimTransport.close", arrivalDelay(link->lastUp),
                               [link] { link->connection.reset(); });
}

void SimTransport::injectFrame(std::string frame) {
  if (link_) deliverDown(std::move(frame));
}

void SimTransport::dropConnection(std::string reason) {
  if (!link_) return;
  link_->connection.reset();
  deliverClose(std::move(reason));
}

// Called only for the current link: a link the transport let go of has no owner.
void SimTransport::deliverDown(std::string frame) {
  std::weak_ptr<Link> weak = link_;
  device_.scheduler().schedule(&link_->downTag, "SimTransport.receive", arrivalDelay(link_->lastDown),
                               [weak, frame = std::move(frame)]() mutable {
                                 auto link = weak.lock();
                                 if (link && link->owner != nullptr) link->handler->onFrame(std::move(frame));
                               });
}

// The handler hears of the end after the frames before it; the transport is closed from then on.
void SimTransport::deliverClose(std::string reason) {
  std::weak_ptr<Link> weak = link_;
  device_.scheduler().schedule(&link_->downTag, "SimTransport.closed", arrivalDelay(link_->lastDown),
                               [weak, reason = std::move(reason)] {
                                 auto link = weak.lock();
                                 if (!link || link->owner == nullptr) return;
                                 link->owner->link_.reset();
                                 link->owner = nullptr;
                                 link->connection.reset();
                                 link->handler->onClosed(reason);
                               });
}

void SimTransport::setJitter(double maxSeconds, std::uint64_t seed) {
  jitter_ = std::max(0.0, maxSeconds);
  jitterDraws_ = std::make_unique<engine::Random>(seed);
}

// The delay is counted on the device's scheduler, which a lagging device's clock is behind.
double SimTransport::arrivalDelay(double& lastArrival) {
  const double now = clock_ ? clock_() : device_.scheduler().now();
  const double extra = jitter_ > 0 ? jitterDraws_->range(0.0, jitter_) : 0.0;
  lastArrival = std::max(now + std::max(0.0, latency_) + extra, lastArrival);
  return lastArrival - device_.scheduler().now();
}

}  // namespace services
