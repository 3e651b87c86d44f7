#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "support/test_device.h"

namespace {

using testing_support::TestDevice;

struct Probe : engine::Component {};

struct TimedCalls : ::testing::Test {
  TestDevice device;
  Probe& probe = device->createRoot("Root").addComponent<Probe>();
  std::vector<std::pair<std::string, double>> fired;

  void schedule(const std::string& name, double delay) {
    probe.invoke(name, delay, [this, name] { fired.emplace_back(name, device->time()); });
  }
};

TEST_F(TimedCalls, FireAtTheirVirtualTimeInDueOrder) {
  schedule("Late", 2.0);
  schedule("Early", 0.5);
  schedule("Middle", 1.25);
  device->runFor(3.0);
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired[0].first, "Early");
  EXPECT_NEAR(fired[0].second, 0.5, 1e-9);
  EXPECT_EQ(fired[1].first, "Middle");
  EXPECT_NEAR(fired[1].second, 1.25, 1e-9);
  EXPECT_EQ(fired[2].first, "Late");
  EXPECT_NEAR(fired[2].second, 2.0, 1e-9);
}

TEST_F(TimedCalls, NothingFiresBeforeItsTime) {
  schedule("Call", 1.0);
  device->runFor(0.99);
  EXPECT_TRUE(fired.empty());
  EXPECT_TRUE(probe.isInvoking("Call"));
  device->runFor(0.02);
  EXPECT_EQ(fired.size(), 1u);
  EXPECT_FALSE(probe.isInvoking("Call"));
}

TEST_F(TimedCalls, SecondScheduleDoesNotCancelTheFirst) {
  schedule("SendFinishTurn", 1.0);
  schedule("SendFinishTurn", 1.5);
  device->runFor(2.0);
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_NEAR(fired[0].second, 1.0, 1e-9);
  EXPECT_NEAR(fired[1].second, 1.5, 1e-9);
}

TEST_F(TimedCalls, CancelByNameStopsEveryCallOfThatNameOnly) {
  schedule("StartGameWithBots", 1.0);
  schedule("StartGameWithBots", 2.0);
  schedule("Other", 1.0);
  probe.cancelInvoke("StartGameWithBots");
  EXPECT_FALSE(probe.isInvoking("StartGameWithBots"));
  device->runFor(3.0);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].first, "Other");
}

TEST_F(TimedCalls, CancelByNameTouchesOnlyItsOwnComponent) {
  Probe& other = device->createRoot("Other").addComponent<Probe>();
  int otherFired = 0;
  other.invoke("Call", 1.0, [&] { ++otherFired; });
  schedule("Call", 1.0);
  probe.cancelInvoke("Call");
  device->runFor(2.0);
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(otherFired, 1);
}

TEST_F(TimedCalls, ACallMayCancelItselfAndScheduleAgain) {
  int runs = 0;
  std::function<void()> again = [&] {
    ++runs;
    probe.cancelInvoke("Loop");
    if (runs < 3) probe.invoke("Loop", 0.5, again);
  };
  probe.invoke("Loop", 0.5, again);
  device->runFor(5.0);
  EXPECT_EQ(runs, 3);
}

TEST_F(TimedCalls, ZeroDelayCallsAddedDuringAPassWaitForTheNextFrame) {
  std::vector<std::uint64_t> frames;
  probe.invoke("First", 0.0, [&] {
    frames.push_back(device->frameCount());
    probe.invoke("Second", 0.0, [&] { frames.push_back(device->frameCount()); });
  });
  device->runFrame(1.0 / 60);
  device->runFrame(1.0 / 60);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1], frames[0] + 1);
}

TEST_F(TimedCalls, DestroyedComponentsCallsNeverRun) {
  schedule("Call", 1.0);
  probe.gameObject().destroy();
  device->runFor(2.0);
  EXPECT_TRUE(fired.empty());
}

TEST_F(TimedCalls, TimeScaleZeroHoldsGameTime) {
  schedule("Call", 1.0);
  device->timeScale = 0;
  device->runFor(5.0);
  EXPECT_TRUE(fired.empty());
  device->timeScale = 1;
  device->runFor(1.0);
  EXPECT_EQ(fired.size(), 1u);
}

}  // namespace
