// The world's steps: a phone waiting for its next frame still hears what the server sends it
// meanwhile, at the moment it arrives.
#include <gtest/gtest.h>

#include <cstdint>
#include <variant>
#include <vector>

#include "sim/sim_steps.h"

namespace sim {
namespace {

struct HeardEvents : services::RoomListener {
  explicit HeardEvents(const SimWorld& world) : world(world) {}
  void onEvent(std::uint8_t code, const services::EventContent&, int) override {
    codes.push_back(code);
    at.push_back(world.now());
  }
  const SimWorld& world;
  std::vector<std::uint8_t> codes;
  std::vector<double> at;
};

// The waiting phone's next frame is far off (nothing of its own is due), and only the server's
// delivery on its link can bring it forward; the sender's frames and the server's passes are
// steps of the world in between.
TEST(SimWorldSteps, APhoneWaitingForItsNextFrameRunsWhenTheServersPushArrives) {
  constexpr double kUp = 0.05;
  constexpr double kDown = 0.1;
  SimWorld world;
  Phone& sender = world.addPhone("ann", kUp);
  Phone& waiter = world.addPhone("bob", kDown);
  connectToLobby(world, sender, "guest-ann");
  connectToLobby(world, waiter, "guest-bob");
  services::RoomOptions options;
  options.maxPlayers = 2;
  ASSERT_TRUE(createRoom(world, sender, "table", options).succeeded());
  ASSERT_TRUE(joinRoom(world, waiter, "table").succeeded());
  world.run(1.0);
  HeardEvents heard(world);
  waiter.rooms.addListener(heard);
  for (std::uint8_t code : {171, 172, 173}) {
    const double sent = world.now();
    sender.rooms.raiseEvent(code, std::monostate{}, {}, {});
    ASSERT_TRUE(world.runStepwise([&] { return !heard.codes.empty() && heard.codes.back() == code; }, 30.0,
                                  nullptr));
    EXPECT_NEAR(heard.at.back() - sent, kUp + kDown, 0.02) << "event " << int(code);
  }
  waiter.rooms.removeListener(heard);
}

}  // namespace
}  // namespace sim
