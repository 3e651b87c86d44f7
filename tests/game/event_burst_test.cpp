// A phone whose link stalls and then delivers several events at once: the
// second move of a pawn arrives while that pawn still walks its first one
// there, or a seat's throw while the phone still plays the bot's turn
// before that seat. The phone shows each in its turn, and whatever came
// after it (the next throw, the hand-over, the mover leaving) after it, so
// it keeps the same board as the others. Every phone's board is compared
// after every move.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/game_object.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "match_steps.h"

namespace {

using namespace match_steps;

// Long enough for the mover's next throw and move to be sent before its
// first move reaches the stalled phone.
constexpr double kStall = 4.0;

struct BurstRow {
  const char* name;
  int start;                // route entry of the mover's pawn 0, -1 in the yard
  std::vector<int> throws;  // the mover's throws, each moving pawn 0
  bool leaves;              // the mover leaves right after its last move
};

void PrintTo(const BurstRow& row, std::ostream* out) { *out << row.name; }

rules::LudoPawnController& pawnZero(SimMatch& m, int human, int seat) {
  return *m.gameManager(human).playerObjects[seat]->pawns[0]->getComponent<rules::LudoPawnController>();
}

// The mover throws `value` and moves its pawn 0, tapping it when it has a choice.
void throwAndMovePawnZero(SimMatch& m, int mover, int value) {
  ASSERT_TRUE(m.runUntil([&] { return dieOffered(m, mover); }, 10));
  throwDie(m, mover, value);
  rules::LudoPawnController& pawn = pawnZero(m, mover, seatOf(m, mover));
  engine::Button& button = *pawn.gameObject().getComponent<engine::Button>();
  ASSERT_TRUE(m.runUntil([&] { return pawn.isMoving() || button.interactable; }, 10));
  if (!pawn.isMoving()) {
    engine::DeviceScope scope(m.device(mover));
    button.click();
  }
  ASSERT_TRUE(pawn.isMoving());
}

class EventBurst : public testing::TestWithParam<BurstRow> {};

TEST_P(EventBurst, ThePhoneHearingTheBurstShowsEveryMoveInOrderAndAgreesWithTheOthers) {
  const BurstRow& row = GetParam();
  SimMatch::Options o = table(3, 3);
  o.latencies = {0, 0, 0};
  SimMatch m(o);
  m.setUp();
  const int moverSeat = m.controller(0).currentPlayerIndex;
  const int mover = humanAt(m, moverSeat);
  const int stalled = (mover + 1) % 3;
  const int steady = (mover + 2) % 3;
  m.setPosition([&](rules::Board& board) {
    if (row.start >= 0) board.place({moverSeat, 0}, row.start);
  });
  // The first move reaches the stalled phone late; what follows queues up
  // behind it on the link and arrives together with it.
  m.seats()[stalled].phone->setLatency(kStall);
  for (std::size_t t = 0; t < row.throws.size(); ++t) {
    throwAndMovePawnZero(m, mover, row.throws[t]);
    if (t == 0) {
      m.run(0.05);
      m.seats()[stalled].phone->setLatency(0);
    }
  }
  const rules::LudoPawnController& seen = pawnZero(m, stalled, moverSeat);
  ASSERT_TRUE(m.runUntil([&] { return seen.isMoving(); }, kStall + 1)) << "the burst never arrived";
  if (row.leaves) {
    m.run(0.1);
    m.leave(mover);
  }
  m.run(kStall + 4);

  EXPECT_EQ(m.divergence(), "");
  int expected = row.start < 0 ? -1 : row.start;
  for (const int value : row.throws) expected = expected < 0 ? 0 : expected + value;
  for (const int h : {stalled, steady}) {
    SCOPED_TRACE("phone " + std::to_string(h));
    EXPECT_EQ(m.modelBoard(h), m.modelBoard(steady));
    EXPECT_EQ(m.board(h), m.modelBoard(h));
    EXPECT_EQ(m.boardController(h).model().position({moverSeat, 0}), row.leaves ? -1 : expected);
    EXPECT_EQ(m.controller(h).currentPlayerIndex, (moverSeat + 1) % 3);
    EXPECT_EQ(m.controller(h).ActivePlayersInRoom, row.leaves ? 2 : 3);
  }
  if (!row.leaves) {
    EXPECT_EQ(m.modelBoard(mover), m.modelBoard(stalled));
  }
}

INSTANTIATE_TEST_SUITE_P(Bursts, EventBurst,
                         testing::Values(BurstRow{"TwoMovesOfOnePawnAfterASix", 10, {6, 3}, false},
                                         BurstRow{"APawnEntersAndMovesOnTwice", -1, {6, 6, 2}, false},
                                         BurstRow{"TheMoverLeavesAfterItsSecondMove", 10, {6, 3}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Seats 0 to 2 are people, seat 3 a bot (bots sort last). The phone of
// seat 1 hears seat 2's hand-over late, and seat 0's first throw together
// with it: seat 0's phone had already played the bot's turn in between.
// Seat 1's phone plays that turn first, and then shows seat 0's throw.
TEST(EventBurst, AThrowHeardWhileThePhoneStillPlaysTheBotTurnBeforeItWaitsForThatTurn) {
  SimMatch::Options o = table(4, 3);
  o.latencies = {0, 0, 0};
  SimMatch m(o);
  m.setUp();
  botsThrow(m, 1);
  const int before = humanAt(m, 2);
  const int after = humanAt(m, 0);
  const int stalled = humanAt(m, 1);
  ASSERT_TRUE(playUntil(
      m, [&] { return dieOffered(m, before); }, [](int) { return 1; }));
  m.seats()[stalled].phone->setLatency(kStall);
  throwDie(m, before, 1);
  ASSERT_TRUE(m.runUntil([&] { return m.controller(before).currentPlayerIndex == 3; }, 5));
  m.run(0.05);
  m.seats()[stalled].phone->setLatency(0);
  throwAndMovePawnZero(m, after, 6);
  ASSERT_TRUE(m.runUntil([&] { return m.controller(stalled).currentPlayerIndex == 3; }, kStall + 1));
  m.run(kStall);

  EXPECT_EQ(m.divergence(), "");
  for (int h = 0; h < 3; ++h) {
    SCOPED_TRACE("phone " + std::to_string(h));
    EXPECT_EQ(m.modelBoard(h), m.modelBoard(after));
    EXPECT_EQ(m.board(h), m.modelBoard(h));
    EXPECT_EQ(m.boardController(h).model().position({0, 0}), 0);
    for (int p = 0; p < rules::kPawnsPerSeat; ++p)
      EXPECT_EQ(m.boardController(h).model().position({3, p}), -1);
    EXPECT_EQ(m.controller(h).currentPlayerIndex, 0);
  }
}

}  // namespace
