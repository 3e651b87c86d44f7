// The reactor's pass spacing on virtual time: a model reactor wakes at the first arrival after its
// previous pass, asks the rule when the pass may start and hands it the arrivals it then finds
// ready. Counted: passes made, passes held back, and the longest an arrival waited for its pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "server/net/pass_spacing.h"

namespace server::test {
namespace {

using namespace std::chrono_literals;
using Clock = PassSpacing::Clock;
using Micros = std::chrono::microseconds;

struct Phase {
  Micros gap;       // between two arrivals
  Micros duration;  // how long the phase lasts
};

struct Course {
  int arrivals = 0;
  int passes = 0;
  int heldBack = 0;
  Micros longestWait{0};
  std::vector<int> readyPerPass;
  std::vector<bool> spacingAfter;  // the rule's state after each pass
};

// Arrivals at a steady gap per phase, one after the other; the reactor serves them all.
Course run(PassSpacing& spacing, const std::vector<Phase>& phases) {
  std::vector<Clock::time_point> arrivals;
  Clock::time_point t{};
  for (const Phase& p : phases) {
    const Clock::time_point end = t + p.duration;
    for (; t < end; t += p.gap) arrivals.push_back(t);
  }
  Course c;
  c.arrivals = static_cast<int>(arrivals.size());
  std::size_t served = 0;
  while (served < arrivals.size()) {
    const Clock::time_point wake = arrivals[served];
    const Clock::time_point start = spacing.nextPassAt(wake);
    if (start > wake) ++c.heldBack;
    int ready = 0;
    for (; served < arrivals.size() && arrivals[served] <= start; ++served, ++ready) {
      c.longestWait = std::max(c.longestWait, std::chrono::duration_cast<Micros>(start - arrivals[served]));
    }
    spacing.passed(start, ready);
    ++c.passes;
    c.readyPerPass.push_back(ready);
    c.spacingAfter.push_back(spacing.spacing());
  }
  return c;
}

struct Row {
  const char* what;
  Micros interval;
  Micros gap;
  bool spaced;  // whether any pass is held back
};

TEST(PassSpacingTest, PassesWaitOnlyWhileWakeUpsComeOftenEnough) {
  const Row rows[] = {
      {"light load: every arrival is served at once", 1000us, 250us, false},
      {"just under eight wake-ups an interval", 1000us, 145us, false},
      {"heavy load: passes gather the arrivals of an interval", 1000us, 50us, true},
      {"heavy load with spacing turned off", 0us, 50us, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    PassSpacing spacing(row.interval);
    const Course c = run(spacing, {{row.gap, 200ms}});
    EXPECT_EQ(c.heldBack > 0, row.spaced);
    EXPECT_LE(c.longestWait, row.interval);
    if (row.spaced) {
      // About one pass an interval once spacing began, not one per arrival.
      EXPECT_LE(c.passes, 200ms / row.interval + static_cast<int>(PassSpacing::kWakeUps) + 1);
    } else {
      EXPECT_EQ(c.passes, c.arrivals);
      EXPECT_EQ(c.longestWait, 0us);
    }
  }
}

// When the load falls, the first held-back pass that finds few arrivals ends the spacing, and every
// later arrival is served at once again.
TEST(PassSpacingTest, SpacingEndsWhenAHeldBackPassFindsFewReady) {
  PassSpacing spacing(1000us);
  const Course c = run(spacing, {{50us, 100ms}, {400us, 100ms}});
  const auto firstFew = std::find_if(c.readyPerPass.begin() + 20, c.readyPerPass.end(), [](int ready) {
    return ready < static_cast<int>(PassSpacing::kWakeUps / 2);
  });
  ASSERT_NE(firstFew, c.readyPerPass.end());
  const auto at = static_cast<std::size_t>(firstFew - c.readyPerPass.begin());
  EXPECT_TRUE(c.spacingAfter[at - 1]) << "spaced under the heavy phase";
  for (std::size_t i = at; i < c.spacingAfter.size(); ++i) EXPECT_FALSE(c.spacingAfter[i]) << "pass " << i;
  for (std::size_t i = at + 1; i < c.readyPerPass.size(); ++i)
    EXPECT_EQ(c.readyPerPass[i], 1) << "pass " << i;
}

// Near the threshold the rule does not flip at every pass: entering takes eight wake-ups in an
// interval, leaving a spaced pass with fewer than four arrivals.
TEST(PassSpacingTest, ALoadBetweenTheThresholdsKeepsItsState) {
  PassSpacing spacing(1000us);
  const Course c = run(spacing, {{50us, 50ms}, {200us, 100ms}});  // five arrivals an interval
  const std::size_t heavyPasses = 10;
  ASSERT_GT(c.spacingAfter.size(), heavyPasses + 1);
  // The last pass takes only the run's leftovers.
  EXPECT_TRUE(std::all_of(c.spacingAfter.begin() + heavyPasses, c.spacingAfter.end() - 1, [](bool on) {
    return on;
  })) << "five an interval are still worth one pass";

  PassSpacing fresh(1000us);
  const Course light = run(fresh, {{200us, 100ms}});
  EXPECT_EQ(light.heldBack, 0) << "five an interval are not enough to begin";
}

}  // namespace
}  // namespace server::test
