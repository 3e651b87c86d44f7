// The cores' timer queue: due order, timers added or cancelled while timers run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/timer_queue.h"

namespace server {
namespace {

using std::chrono::milliseconds;

TEST(TimerQueue, RunsDueTimersInDueOrderAndTiesInScheduleOrder) {
  TimerQueue q;
  std::vector<std::string> ran;
  q.schedule(milliseconds(30), [&] { ran.push_back("c"); });
  q.schedule(milliseconds(10), [&] { ran.push_back("a"); });
  q.schedule(milliseconds(10), [&] { ran.push_back("b"); });
  q.schedule(milliseconds(31), [&] { ran.push_back("late"); });
  q.advanceTo(milliseconds(30));
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(q.nextDue(), milliseconds(31));
}

TEST(TimerQueue, TimersAddedWhileRunningWaitForTheNextPass) {
  TimerQueue q;
  int inner = 0;
  q.schedule(milliseconds(0), [&] { q.schedule(milliseconds(0), [&] { ++inner; }); });
  q.advanceBy(milliseconds(0));
  EXPECT_EQ(inner, 0);
  q.advanceBy(milliseconds(0));
  EXPECT_EQ(inner, 1);
}

TEST(TimerQueue, CancelWorksFromInsideAnyCallbackIncludingItsOwn) {
  TimerQueue q;
  std::vector<int> ran;
  TimerQueue::TimerId second = 0;
  TimerQueue::TimerId self = 0;
  self = q.schedule(milliseconds(1), [&] {
    ran.push_back(1);
    q.cancel(self);
    q.cancel(second);
  });
  second = q.schedule(milliseconds(1), [&] { ran.push_back(2); });
  q.schedule(milliseconds(2), [&] { ran.push_back(3); });
  q.cancel(12345);
  q.advanceTo(milliseconds(5));
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
  EXPECT_EQ(q.pendingCount(), 0u);
  EXPECT_FALSE(q.nextDue());
}

// Slots of finished and cancelled timers are reused: an old id, cancelled again, must leave the
// timer now in its slot alone.
TEST(TimerQueue, AnOldIdNeverCancelsALaterTimer) {
  TimerQueue q;
  std::vector<std::string> ran;
  const auto finished = q.schedule(milliseconds(1), [&] { ran.push_back("finished"); });
  const auto cancelled = q.schedule(milliseconds(5), [&] { ran.push_back("cancelled"); });
  q.advanceTo(milliseconds(1));
  q.cancel(cancelled);
  q.schedule(milliseconds(2), [&] { ran.push_back("a"); });
  q.schedule(milliseconds(3), [&] { ran.push_back("b"); });
  q.cancel(finished);
  q.cancel(cancelled);
  EXPECT_EQ(q.pendingCount(), 2u);
  q.advanceTo(milliseconds(10));
  EXPECT_EQ(ran, (std::vector<std::string>{"finished", "a", "b"}));
  EXPECT_EQ(q.pendingCount(), 0u);
}

TEST(TimerQueue, TimeNeverRunsBackwards) {
  TimerQueue q;
  q.advanceTo(milliseconds(50));
  q.advanceTo(milliseconds(10));
  EXPECT_EQ(q.now(), milliseconds(50));
  bool ran = false;
  q.schedule(milliseconds(-5), [&] { ran = true; });
  q.advanceBy(milliseconds(0));
  EXPECT_TRUE(ran);
}

TEST(TimerQueue, TellsTheDriverAboutEarlierTimers) {
  TimerQueue q;
  int wakes = 0;
  q.setOnEarlierTimer([&] { ++wakes; });
  q.schedule(milliseconds(100), [] {});
  q.schedule(milliseconds(200), [] {});
  q.schedule(milliseconds(50), [] {});
  EXPECT_EQ(wakes, 2);
}

}  // namespace
}  // namespace server
