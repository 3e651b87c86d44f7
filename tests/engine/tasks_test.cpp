/*
 * Checks when a component's coroutines resume, on a test device that the tests advance with runFor
 * and runFrame. Each Runner task notes the device time or the frame count after a wait, and the
 * test compares those marks with the expected moments.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/task.h"
#include "support/test_device.h"

namespace {

using testing_support::TestDevice;

struct Runner : engine::Component {
  std::vector<double> marks;
  int polls = 0;
  bool flag = false;

  engine::Task waitTwice() {
    co_await engine::waitSeconds(1.0);
    // The second wait counts from this resume, not from the start: 1.0, then 1.0 + 0.5 = 1.5.
    marks.push_back(device().time());
    co_await engine::waitSeconds(0.5);
    marks.push_back(device().time());
  }
  engine::Task pollFlag(double interval) {
    // polls counts evaluations of the condition, including the one made before any waiting.
    co_await engine::waitUntil([this] { ++polls; return flag; }, interval);
    marks.push_back(device().time());
  }
  engine::Task endOfFrameThenMark() {
    co_await engine::endOfFrame();
    marks.push_back(static_cast<double>(device().frameCount()));
  }
};

struct Tasks : ::testing::Test {
  TestDevice device;
  Runner& runner = device->createRoot("Root").addComponent<Runner>();
};

TEST_F(Tasks, WaitSecondsResumesAtEachWait) {
  runner.startCoroutine(runner.waitTwice());
  device->runFor(2.0);
  ASSERT_EQ(runner.marks.size(), 2u);
  EXPECT_NEAR(runner.marks[0], 1.0, 1e-9);
  EXPECT_NEAR(runner.marks[1], 1.5, 1e-9);
  EXPECT_EQ(runner.runningCoroutines(), 0u);
}

TEST_F(Tasks, WaitUntilChecksAtItsPollInterval) {
  runner.invoke("Raise", 0.12, [&] { runner.flag = true; });
  runner.startCoroutine(runner.pollFlag(0.05));
  device->runFor(1.0);
  ASSERT_EQ(runner.marks.size(), 1u);
  // Checked at 0 (on start), 0.05, 0.10 (false) and 0.15 (true).
  EXPECT_NEAR(runner.marks[0], 0.15, 1e-9);
  EXPECT_EQ(runner.polls, 4);
}

TEST_F(Tasks, WaitUntilAlreadyTrueDoesNotSuspend) {
  runner.flag = true;
  runner.startCoroutine(runner.pollFlag(0.05));
  // No frame has run yet: startCoroutine itself carries the body to its first real suspension, and
  // a condition that already holds causes none.
  ASSERT_EQ(runner.marks.size(), 1u);
  EXPECT_EQ(runner.marks[0], 0.0);
}

TEST_F(Tasks, EndOfFrameResumesInTheSameFrame) {
  runner.invoke("Start", 0.0, [&] { runner.startCoroutine(runner.endOfFrameThenMark()); });
  device->runFrame(1.0 / 60);
  ASSERT_EQ(runner.marks.size(), 1u);
  // The count is 1 during the first frame; a resume delayed to the next one would record 2.
  EXPECT_EQ(runner.marks[0], 1.0);
}

TEST_F(Tasks, StopWithTheirOwner) {
  runner.startCoroutine(runner.waitTwice());
  runner.startCoroutine(runner.pollFlag(0.05));
  device->runFor(0.5);
  runner.gameObject().destroy();
  device->runFor(0.1);
  // Both coroutines were waiting when their owner went, so a leftover wake-up of either would
  // still be counted here.
  EXPECT_EQ(device->scheduler().pendingCount(), 0u);
}

TEST_F(Tasks, StopAllCoroutinesKeepsTimedCalls) {
  int called = 0;
  runner.invoke("Call", 1.0, [&] { ++called; });
  runner.startCoroutine(runner.waitTwice());
  runner.stopAllCoroutines();
  device->runFor(2.0);
  EXPECT_TRUE(runner.marks.empty());
  EXPECT_EQ(called, 1);
}

}  // namespace
