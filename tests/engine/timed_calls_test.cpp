/*
 * Checks delayed calls at two levels: through a component's invoke and cancelInvoke on a test
 * device, and directly on the scheduler. The first fixture records each call's name with the
 * device time at which it ran; the second records number tags and moves the clock itself through
 * runDue. Together they pin down the order of calls, what cancelling reaches, and what happens
 * when a running call or a destructor changes the queue. Ids and slots get special care, because a
 * slot is used again while old ids may still be held.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/scheduler.h"
#include "support/test_device.h"

namespace {

using testing_support::TestDevice;

struct Probe : engine::Component {};

struct TimedCalls : ::testing::Test {
  TestDevice device;
  Probe& probe = device->createRoot("Root").addComponent<Probe>();
  std::vector<std::pair<std::string, double>> fired;

  void schedule(const std::string& name, double delay) {
    // The name is captured by value because the call runs long after the caller's string may be
    // gone.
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
  // 0.99 + 0.02 = 1.01 brings the clock just past the due time of 1.0.
  device->runFor(0.02);
  EXPECT_EQ(fired.size(), 1u);
  EXPECT_FALSE(probe.isInvoking("Call"));
}

TEST_F(TimedCalls, SecondScheduleDoesNotCancelTheFirst) {
  schedule("SendFinishTurn", 1.0);
  // A name is not a unique key: a second call under it is added beside the first and does not
  // replace it.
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
    // The running call is no longer waiting, so this finds nothing to cancel and must not disturb
    // the function being run. The chain runs at 0.5, 1.0 and 1.5, and the third run adds no more.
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
    // If this ran in the same pass, a call that keeps adding itself with zero delay would never
    // let the frame end.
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
  // The five seconds do not count towards the delay, so the call still needs the full second that
  // follows.
  device->runFor(5.0);
  EXPECT_TRUE(fired.empty());
  device->timeScale = 1;
  device->runFor(1.0);
  EXPECT_EQ(fired.size(), 1u);
}

// The scheduler on its own: its queue reuses the slots of calls that ran or
// were cancelled, and keeps cancelled calls until a pass sweeps them.
struct SchedulerQueue : ::testing::Test {
  engine::Scheduler scheduler;
  std::vector<int> ran;
  // Only the address matters: it identifies whose calls cancel and isPending look at.
  int owner = 0;

  engine::Scheduler::Id add(int tag, double delay, std::string_view name = "Call") {
    return scheduler.schedule(&owner, name, delay, [this, tag] { ran.push_back(tag); });
  }
};

// Many calls on few distinct times, some cancelled, some added between
// passes: each pass runs what is due in due order, ties in scheduling order.
TEST_F(SchedulerQueue, RunsInDueThenSchedulingOrderThroughCancelsAndReuse) {
  // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
  std::mt19937 random(7);
  struct Expected {
    double due;
    int tag;
  };
  std::vector<Expected> waiting;
  std::vector<std::pair<engine::Scheduler::Id, int>> ids;
  int tag = 0;
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 12; ++i) {
      // The delays are 0, 0.25, 0.5 or 0.75. Such multiples of a quarter are exact in binary, so
      // equal due times really tie and the comparison with now needs no tolerance.
      const double delay = static_cast<double>(random() % 4) * 0.25;
      ids.emplace_back(add(tag, delay), tag);
      waiting.push_back({scheduler.now() + delay, tag++});
    }
    for (int i = 0; i < 4; ++i) {
      // ids is never trimmed, so many picks belong to calls that already ran or were cancelled.
      // cancelId must return false for those even when their slot holds a newer call.
      const auto picked = ids[random() % ids.size()];
      const int cancelled = picked.second;
      const bool wasWaiting =
          std::any_of(waiting.begin(), waiting.end(), [&](const Expected& e) { return e.tag == cancelled; });
      EXPECT_EQ(scheduler.cancelId(picked.first), wasWaiting);
      std::erase_if(waiting, [&](const Expected& e) { return e.tag == cancelled; });
    }
    ASSERT_EQ(scheduler.pendingCount(), waiting.size());
    const double now = scheduler.now() + 0.25;
    // Calls are appended in scheduling order, and a stable sort keeps that order among equal due
    // times, which is the tie rule expected of the scheduler.
    std::stable_sort(waiting.begin(), waiting.end(),
                     [](const Expected& a, const Expected& b) { return a.due < b.due; });
    std::vector<int> expected;
    while (!waiting.empty() && waiting.front().due <= now) {
      expected.push_back(waiting.front().tag);
      waiting.erase(waiting.begin());
    }
    ran.clear();
    scheduler.runDue(now);
    ASSERT_EQ(ran, expected) << "round " << round;
  }
}

TEST_F(SchedulerQueue, AnIdOfACallThatRanOrWasSweptNeverTouchesTheCallInItsSlot) {
  const auto first = add(1, 0);
  scheduler.runDue(0);
  const auto second = add(2, 1, "Other");
  EXPECT_FALSE(scheduler.cancelId(first));
  // Id 0 belongs to no call, so it can serve as a starting value for an unset id.
  EXPECT_FALSE(scheduler.cancelId(0));
  EXPECT_EQ(scheduler.cancel(&owner, "Call"), 0);
  EXPECT_TRUE(scheduler.isPending(&owner, "Other"));
  EXPECT_TRUE(scheduler.cancelId(second));
  EXPECT_FALSE(scheduler.cancelId(second));
  scheduler.runDue(0.5);  // sweeps the cancelled call
  // This call may take the slot just swept, so the old id must miss it below. It is due at 0.5 + 1
  // = 1.5 and runs in the pass at 2.
  add(3, 1, "Third");
  EXPECT_FALSE(scheduler.cancelId(second));
  EXPECT_FALSE(scheduler.isPending(&owner, "Other"));
  scheduler.runDue(2);
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

// A name longer than a short string's buffer, then a shorter one in the
// same slot: cancelling by either name finds only its own call.
TEST_F(SchedulerQueue, ASlotsNameIsTheNameOfItsCurrentCall) {
  add(1, 0, "sendFinishTurnWithDelay");
  scheduler.runDue(0);
  add(2, 1, "Timer");
  EXPECT_EQ(scheduler.cancel(&owner, "sendFinishTurnWithDelay"), 0);
  EXPECT_FALSE(scheduler.isPending(&owner, "sendFinishTurnWithDelay"));
  EXPECT_TRUE(scheduler.isPending(&owner, "Timer"));
  scheduler.runDue(1);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(SchedulerQueue, CallsCancelledInsideAPassAreSkippedAndNoLongerCounted) {
  engine::Scheduler::Id later = 0;
  scheduler.schedule(&owner, "First", 1, [&] {
    ran.push_back(1);
    EXPECT_FALSE(scheduler.isPending(&owner, "First"));
    EXPECT_EQ(scheduler.cancel(&owner, "First"), 0);
    EXPECT_EQ(scheduler.cancel(&owner, "Tied"), 1);
    // later is captured by reference because its id is assigned only after this call has been
    // scheduled.
    EXPECT_TRUE(scheduler.cancelId(later));
  });
  add(2, 1, "Tied");
  later = add(3, 5, "Later");
  add(4, 1, "Kept");
  // Of the three calls due at 1, "First" and "Kept" run while "Tied" is cancelled before its turn,
  // which gives 2.
  EXPECT_EQ(scheduler.runDue(1), 2u);
  EXPECT_EQ(ran, (std::vector<int>{1, 4}));
  EXPECT_EQ(scheduler.pendingCount(), 0u);
  EXPECT_FALSE(scheduler.nextDue());
}

TEST_F(SchedulerQueue, NextDueLooksPastACancelledEarliestCall) {
  const auto earliest = add(1, 1);
  add(2, 3);
  add(3, 2);
  scheduler.cancelId(earliest);
  // The answer must be right both while the cancelled call is still queued and after the pass at 0
  // has swept it.
  EXPECT_EQ(scheduler.nextDue(), 2.0);
  scheduler.runDue(0);
  EXPECT_EQ(scheduler.nextDue(), 2.0);
}

// A cancelled call's captures go at the next pass; one whose destructor
// schedules a call finds the queue whole, and its call runs in turn.
TEST_F(SchedulerQueue, ADestructorOfACancelledCallsCaptureMaySchedule) {
  struct SchedulesWhenDropped {
    SchedulerQueue* test = nullptr;
    ~SchedulesWhenDropped() { test->add(9, 0, "FromDestructor"); }
  };
  auto capture = std::make_shared<SchedulesWhenDropped>();
  capture->test = this;
  scheduler.schedule(&owner, "Dropped", 5, [capture] {});
  // From here the scheduled function holds the last reference, so the destructor runs exactly when
  // the scheduler lets go of that function.
  capture.reset();
  for (int i = 0; i < 6; ++i) add(i, 3);
  EXPECT_EQ(scheduler.cancel(&owner, "Dropped"), 1);
  // Cancelling alone keeps the captures, so the destructor has not run yet.
  EXPECT_FALSE(scheduler.isPending(&owner, "FromDestructor"));
  scheduler.runDue(1);
  EXPECT_TRUE(scheduler.isPending(&owner, "FromDestructor"));
  // Six calls due at 3 plus the one the destructor added, which waits for a later pass and then
  // runs first because it is due earlier.
  EXPECT_EQ(scheduler.pendingCount(), 7u);
  scheduler.runDue(3);
  EXPECT_EQ(ran, (std::vector<int>{9, 0, 1, 2, 3, 4, 5}));
}

}  // namespace
