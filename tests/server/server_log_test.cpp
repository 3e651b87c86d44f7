// Refusal lines are summarised per kind and window, on a clock the test moves.
#include <gtest/gtest.h>

#include "server/server_log.h"

namespace server {
namespace {

using std::chrono::milliseconds;

struct SummarisedLog {
  std::chrono::steady_clock::time_point now{};
  ServerLog log{nullptr, milliseconds(10000), [this] { return now; }};
};

TEST(ServerLogRefusals, AFloodIsOneLineAndACountPerWindow) {
  SummarisedLog t;
  for (int i = 0; i < 5000; ++i) t.log.refused("rooms BAD_FRAME", "rooms: client 1 frame refused: BAD_FRAME");
  t.log.refused("rooms NOT_AUTHENTICATED", "rooms: client 2 Op refused: NOT_AUTHENTICATED");
  EXPECT_EQ(t.log.lines().size(), 2u);

  t.now += milliseconds(10000);
  t.log.writeDueSummaries();
  EXPECT_EQ(t.log.count("rooms BAD_FRAME: ... and 4999 more like this in the last 10 s"), 1u);
  EXPECT_EQ(t.log.count("NOT_AUTHENTICATED: ... and"), 0u);  // nothing was held back
  // The next window starts with a line written again.
  t.log.refused("rooms BAD_FRAME", "rooms: client 1 frame refused: BAD_FRAME");
  EXPECT_EQ(t.log.count("frame refused: BAD_FRAME"), 2u);
}

TEST(ServerLogRefusals, OtherLinesAreNeverHeldBackAndWriteDueCounts) {
  SummarisedLog t;
  t.log.refused("net full", "net: at the connection cap");
  t.log.refused("net full", "net: at the connection cap");
  t.log.info("listening");
  t.log.info("listening");
  EXPECT_EQ(t.log.count("listening"), 2u);
  t.now += milliseconds(10500);
  t.log.info("stopped");
  const auto lines = t.log.lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "info net full: ... and 1 more like this in the last 10 s");
  EXPECT_EQ(lines[4], "info stopped");
}

}  // namespace
}  // namespace server
