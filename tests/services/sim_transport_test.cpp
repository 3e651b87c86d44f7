// The in-process transport: latency each way on the device's virtual clock, order, and closing.
#include "services/sim_transport.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/test_device.h"

namespace services::test {
namespace {

// A far end that records what arrives, with the device's time, and sends when told.
class RecordingEndpoint : public protocol::Endpoint {
 public:
  explicit RecordingEndpoint(engine::Device& device) : device_(device) {}

  // The transport owns the link through the base pointer, so destroying it there runs close() too
  // and stamps closedAt even when close() was not called first. When both happen, the later time
  // stands. The owner must outlive its links, since the destructor writes to it.
  struct Link : protocol::Connection {
    ~Link() override { close(); }
    RecordingEndpoint* owner;
    protocol::FrameSink* sink;
    void send(std::string frame) override { owner->arrived.push_back({frame, owner->device_.time()}); }
    void close() override { owner->closedAt = owner->device_.time(); }
  };

  std::unique_ptr<protocol::Connection> connect(std::string_view path, protocol::FrameSink& sink) override {
    // A null connection is how this endpoint refuses a path; the test of "/nowhere" relies on it.
    if (path != "/rooms") return nullptr;
    auto link = std::make_unique<Link>();
    link->owner = this;
    link->sink = &sink;
    // Borrowed: ownership leaves with the return value, so this pointer is good only while the
    // transport keeps the link. A second connect overwrites it.
    last = link.get();
    return link;
  }

  struct Arrival {
    std::string frame;
    double at;
  };
  std::vector<Arrival> arrived;
  // Virtual time does not go below zero, so -1 means not closed yet.
  double closedAt = -1;
  Link* last = nullptr;

 private:
  engine::Device& device_;
};

struct Handler : protocol::FrameSink {
  explicit Handler(engine::Device& device) : device(device) {}
  void onFrame(std::string frame) override { frames.push_back({frame, device.time()}); }
  void onClosed(std::string reason) override {
    closed = reason;
    closedAt = device.time();
  }
  engine::Device& device;
  std::vector<RecordingEndpoint::Arrival> frames;
  std::string closed;
  double closedAt = -1;
};

TEST(SimTransport, EachWayTakesTheLatencyOnTheVirtualClock) {
  testing_support::TestDevice device;
  RecordingEndpoint far(*device);
  SimTransport link(*device, far, 0.25);
  Handler handler(*device);
  link.open("/rooms", handler);
  link.send("up");
  device->runFor(1.0);
  ASSERT_EQ(far.arrived.size(), 1u);
  // Sent at time 0 with a latency of 0.25, so due at 0.25 although the clock ran on to 1.0.
  EXPECT_NEAR(far.arrived[0].at, 0.25, 1e-9);
  far.last->sink->onFrame("down");
  // The clock has already passed 1.0 here, so the way down is measured as a difference and not as
  // an absolute time.
  const double sentAt = device->time();
  device->runFor(1.0);
  ASSERT_EQ(handler.frames.size(), 1u);
  EXPECT_EQ(handler.frames[0].frame, "down");
  EXPECT_NEAR(handler.frames[0].at - sentAt, 0.25, 1e-9);
}

TEST(SimTransport, FramesKeepTheirOrderWhenTheLatencyDrops) {
  testing_support::TestDevice device;
  RecordingEndpoint far(*device);
  SimTransport link(*device, far, 0.5);
  Handler handler(*device);
  link.open("/rooms", handler);
  link.send("first");
  // By latency alone "second" would be due at 0.01 and "first" at 0.5. The transport has to hold
  // the later frame back to keep the order.
  link.setLatency(0.01);
  link.send("second");
  device->runFor(1.0);
  ASSERT_EQ(far.arrived.size(), 2u);
  EXPECT_EQ(far.arrived[0].frame, "first");
  EXPECT_EQ(far.arrived[1].frame, "second");
}

TEST(SimTransport, ClosingSilencesTheHandlerAndTheFarEndSeesItAfterTheFramesSent) {
  testing_support::TestDevice device;
  RecordingEndpoint far(*device);
  SimTransport link(*device, far, 0.1);
  Handler handler(*device);
  link.open("/rooms", handler);
  // Handed over but still 0.1 from delivery when close() runs, so it must be dropped, while "last
  // words" going the other way must still arrive.
  far.last->sink->onFrame("in flight");
  link.send("last words");
  link.close();
  EXPECT_FALSE(link.isOpen());
  device->runFor(1.0);
  EXPECT_TRUE(handler.frames.empty());
  EXPECT_TRUE(handler.closed.empty());
  ASSERT_EQ(far.arrived.size(), 1u);
  // At least, not greater: the close may share the virtual moment of the last frame.
  EXPECT_GE(far.closedAt, far.arrived[0].at);
}

TEST(SimTransport, TheFarEndsCloseArrivesAfterItsFrames) {
  testing_support::TestDevice device;
  RecordingEndpoint far(*device);
  SimTransport link(*device, far, 0.1);
  Handler handler(*device);
  link.open("/rooms", handler);
  far.last->sink->onFrame("bye");
  far.last->sink->onClosed("server stopping");
  device->runFor(1.0);
  ASSERT_EQ(handler.frames.size(), 1u);
  EXPECT_EQ(handler.closed, "server stopping");
  EXPECT_GE(handler.closedAt, handler.frames[0].at);
  EXPECT_FALSE(link.isOpen());
  // The far end's own close also releases its link, which moves closedAt off -1.
  EXPECT_GE(far.closedAt, 0.0);
}

TEST(SimTransport, APathWithoutAServiceClosesAfterTheLatency) {
  testing_support::TestDevice device;
  RecordingEndpoint far(*device);
  SimTransport link(*device, far, 0.2);
  Handler handler(*device);
  link.open("/nowhere", handler);
  // Opening does not report the refusal at once. The link counts as open until onClosed comes 0.2
  // later.
  EXPECT_TRUE(link.isOpen());
  device->runFor(1.0);
  EXPECT_EQ(handler.closed, "no service at /nowhere");
  EXPECT_NEAR(handler.closedAt, 0.2, 1e-9);
  EXPECT_FALSE(link.isOpen());
}

TEST(SimTransport, ReopeningStartsAFreshConnection) {
  testing_support::TestDevice device;
  RecordingEndpoint far(*device);
  SimTransport link(*device, far, 0.05);
  Handler first(*device), second(*device);
  link.open("/rooms", first);
  // The second open replaces far.last, so the first link is kept here to send through its old
  // sink.
  RecordingEndpoint::Link* old = far.last;
  link.open("/rooms", second);
  old->sink->onFrame("stale");
  far.last->sink->onFrame("fresh");
  device->runFor(1.0);
  EXPECT_TRUE(first.frames.empty());
  ASSERT_EQ(second.frames.size(), 1u);
  EXPECT_EQ(second.frames[0].frame, "fresh");
}

}  // namespace
}  // namespace services::test
