// What a move's arrival does: captures, joints, safe squares, the home
// lock, finishing and extra throws, and a joint's end of move run once.
// Every case ends with the board invariant.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio_source.h"
#include "engine/game_object.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "rules/arrival_rows.h"
#include "rules/board_fixture.h"
#include "rules/board_invariant.h"
#include "rules/board_setup.h"
#include "rules/game_dice_controller.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_path_object_controller.h"
#include "rules/ludo_pawn_controller.h"
#include "rules/row_name.h"
#include "rules/turn_control_stand_in.h"

namespace {

using match::MyGameMode;
using rules::LudoPawnController;
using rules_test::BoardFixture;
using rules_test::Placed;
using rules_test::Position;

using rules_test::kPawnMove;

using rules_test::ArrivalRow;
using rules_test::arrivalRows;
using rules_test::Expect;
using rules_test::Then;

class Arrivals : public ::testing::TestWithParam<ArrivalRow> {};

// Plays one tapped move for seat 0 to its end, then compares the whole outcome with the row:
// positions, turn end or extra throw, home lock, joint and finished count.
TEST_P(Arrivals, FollowTheRuleBook) {
  const ArrivalRow& row = GetParam();
  BoardFixture board({.mode = row.mode});
  rules_test::setUp(board, row.position);
  // The seat's counter is written by hand to agree with the pawns the row places at entry 56, the
  // finish. Otherwise a row that starts with pawns at home would count from the wrong number.
  const int finishedBefore =
      static_cast<int>(std::count_if(row.position.pawns.begin(), row.position.pawns.end(),
                                     [](const Placed& p) { return p.seat == 0 && p.at == 56; }));
  board.gm().playerObjects[0]->finishedPawns = finishedBefore;
  board.setTurn(0);
  board.board().steps = row.die;
  // No die is thrown here, so the value and the extra throw that a six brings are set directly.
  board.board().nextShotPossible = row.die == 6;
  LudoPawnController& mover = board.pawn(0, row.pawn);

  mover.MakeMove();
  // The text is pawn, seat, value. Pawn 1 moving with a six gives "1;0;6", even where a joint
  // walks only three squares.
  EXPECT_EQ(board.room().texts(kPawnMove).back(), std::to_string(row.pawn) + ";0;" + std::to_string(row.die))
      << "the move event carries the full die value";
  // Long enough for the longest walk, six hops of 0.13 s or 0.78 s, and a captured pawn's 0.25 s
  // trip home after it.
  board.run(3.0);

  for (const Expect& e : row.after) {
    EXPECT_EQ(board.pawn(e.seat, e.pawn).currentPosition, e.entry) << "seat " << e.seat << " pawn " << e.pawn;
  }
  const auto& turns = board.turns();
  // The three outcomes exclude one another, so each count is checked for zero too: a turn that
  // ends must not also offer the die again.
  EXPECT_EQ(turns.count("SendFinishTurn"), row.then == Then::TurnEnds ? 1 : 0);
  EXPECT_EQ(turns.count("FinishedGame"), row.then == Then::SeatFinished ? 1 : 0);
  EXPECT_EQ(board.die(0).arrowObject->activeSelf(), row.then == Then::ExtraThrow)
      << "the die is offered again";
  EXPECT_EQ(turns.count("PlayMyTurnSound"), row.then == Then::ExtraThrow ? 1 : 0);
  const auto& seat = *board.gm().playerObjects[0];
  // Home is open if the row says the move opens it, or if seat 0 is already in the position's list
  // of seats that have captured.
  EXPECT_EQ(seat.canEnterHome, row.canEnterHome || std::count(row.position.captured.begin(),
                                                              row.position.captured.end(), 0) > 0);
  if (row.mode != MyGameMode::Classic) {
    EXPECT_EQ(seat.homeLockObjects->activeSelf(), !seat.canEnterHome);
  }
  // Stops here on a mismatch, because the branch below depends on the joint being as the row
  // describes.
  ASSERT_EQ(mover.pawnInJoint != nullptr, row.jointPartner.has_value());
  if (row.jointPartner) {
    EXPECT_EQ(mover.pawnInJoint, &board.pawn(0, *row.jointPartner));
    // A joined pawn shows a different top from a single one; exactly one of the two may be
    // visible.
    EXPECT_TRUE(mover.pawnTopMultiple->activeSelf());
    EXPECT_FALSE(mover.pawnTop->activeSelf());
  } else {
    EXPECT_TRUE(mover.pawnTop->activeSelf());
    EXPECT_FALSE(mover.pawnTopMultiple->activeSelf());
  }
  EXPECT_EQ(seat.finishedPawns, row.finishedPawns);
  EXPECT_BOARD_OK(board.scene());
}

using rules_test::rowName;

INSTANTIATE_TEST_SUITE_P(Table, Arrivals, ::testing::ValuesIn(arrivalRows()), rowName<ArrivalRow>);
// The finishing rows run through the same test body as the main table, under a prefix of their
// own.
INSTANTIATE_TEST_SUITE_P(Finish, Arrivals, ::testing::ValuesIn(rules_test::finishArrivalRows()), rowName<ArrivalRow>);

// Every pawn of a seat reaching the finish on the screen, in each mode:
// each one is listed beside the others there, plays the home sound and
// offers the die again, until the seat has brought home what the mode asks
// and is reported finished, once.
class FinishOnScreen : public ::testing::TestWithParam<MyGameMode> {};

TEST_P(FinishOnScreen, ShowsEveryPawnHomeAndReportsTheSeatOnce) {
  const MyGameMode mode = GetParam();
  BoardFixture board({.mode = mode});
  // Pawn i stands at 55 - i, so a value of i + 1 takes it exactly to 56; pawn 2 goes from 53 with
  // a 3. The last list marks seat 0 as having captured, which opens its home in the modes that
  // lock it.
  rules_test::setUp(board, {{{0, 0, 55}, {0, 1, 54}, {0, 2, 53}, {0, 3, 52}}, {}, {0}});
  // Quick is won with the first pawn home; Classic and Master need all four.
  const int needed = mode == MyGameMode::Quick ? 1 : 4;
  for (int i = 0; i < needed; ++i) {
    SCOPED_TRACE("pawn " + std::to_string(i));
    LudoPawnController& pawn = board.pawn(0, i);
    board.board().steps = i + 1;
    ASSERT_TRUE(pawn.CheckIfCanMove(i + 1)) << "finished pawns block nothing";
    pawn.MakeMove();
    board.run(2.0);
    EXPECT_EQ(pawn.currentPosition, 56);
    EXPECT_EQ(pawn.pawnInJoint, nullptr) << "nothing joins at the finish";
    EXPECT_EQ(pawn.square()->pawns.size(), static_cast<std::size_t>(i + 1));
    EXPECT_EQ(pawn.inHomeSound->playCount(), 1);
    EXPECT_EQ(board.gm().playerObjects[0]->finishedPawns, i + 1);
    const bool last = i + 1 == needed;
    EXPECT_EQ(board.turns().count("FinishedGame"), last ? 1 : 0);
    // The last pawn ends the game for the seat and brings no new offer. With four needed, the
    // sound count goes 1, 2, 3 and stays at 3.
    EXPECT_EQ(board.turns().count("PlayMyTurnSound"), last ? i : i + 1) << "the die is offered again";
    EXPECT_EQ(board.turns().count("SendFinishTurn"), 0);
    EXPECT_BOARD_OK(board.scene());
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, FinishOnScreen,
                         ::testing::Values(MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick),
                         [](const auto& info) { return std::string(match::toString(info.param)); });

// Two single pawns finish first, then the joint of pawns 2 and 3. The count must go up by two for
// that one move, 1 + 1 + 2 = 4, or the seat would not be reported finished.
TEST(FinishOnScreenOfAJoint, AMasterJointFinishingCountsTwoAndTheSeatStillFinishes) {
  BoardFixture board({.mode = MyGameMode::Master});
  rules_test::setUp(board, {{{0, 0, 55}, {0, 1, 54}, {0, 2, 53}, {0, 3, 53}}, {{0, 2, 3}}, {0}});
  // The joint needs a six because it walks half the value: from 53, three squares lead to 56. The
  // single pawns walk their full 1 and 2.
  for (const auto& [pawn, die] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 6}}) {
    board.board().steps = die;
    ASSERT_TRUE(board.pawn(0, pawn).CheckIfCanMove(die)) << "pawn " << pawn;
    board.pawn(0, pawn).MakeMove();
    board.run(2.0);
    EXPECT_BOARD_OK(board.scene());
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(board.pawn(0, i).currentPosition, 56);
  EXPECT_EQ(board.pawn(0, 2).pawnInJoint, nullptr) << "the joint comes apart at the finish";
  EXPECT_TRUE(board.pawn(0, 3).pawnTop->activeSelf());
  EXPECT_EQ(board.gm().playerObjects[0]->finishedPawns, 4);
  EXPECT_EQ(board.turns().count("FinishedGame"), 1);
}

// A joint's two pawns land in the same frame; whichever of them was tapped,
// the pair's end of move runs exactly once.
struct JointEndRow {
  const char* name;
  // Index of the pawn on which MakeMove() is called. The row names call pawn 1 the leader and pawn
  // 0 its partner.
  int tapped;
  // The entry both pawns of the joint start from.
  int from;
  int die;
  Then then;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of its raw bytes.
void PrintTo(const JointEndRow& row, std::ostream* out) { *out << row.name; }

class JointEndOfMove : public ::testing::TestWithParam<JointEndRow> {};

// Counts the end-of-move calls after both pawns have landed. If each pawn ran it separately, the
// turn would be finished or the die offered twice.
TEST_P(JointEndOfMove, RunsOnce) {
  const JointEndRow& row = GetParam();
  BoardFixture board({.mode = MyGameMode::Master});
  board.place(0, 0, row.from);
  board.place(0, 1, row.from);
  board.makeJoint(0, 0, 1);
  board.board().steps = row.die;
  board.board().nextShotPossible = row.die == 6;
  board.pawn(0, row.tapped).MakeMove();
  // Stops a millisecond after the landing: a 4 means two hops, 0.26 s, and a six three hops, 0.39
  // s. Both pawns are at rest by then, yet the turn has not been finished.
  board.run(0.13 * row.die / 2 + 0.001);
  EXPECT_FALSE(board.anyPawnMoving()) << "a joint moves half the value";
  EXPECT_EQ(board.turns().count("SendFinishTurn"), 0);
  board.run(2.0);
  EXPECT_EQ(board.turns().count("SendFinishTurn"), row.then == Then::TurnEnds ? 1 : 0);
  EXPECT_EQ(board.turns().count("PlayMyTurnSound"), row.then == Then::ExtraThrow ? 1 : 0);
  EXPECT_EQ(board.turns().count("restartTimer"), row.then == Then::ExtraThrow ? 1 : 0);
  EXPECT_BOARD_OK(board.scene());
}

// The star is entry 21, reached from 19 with half of 4 and from 18 with half of 6; 14 with half of
// 4 ends on the plain entry 16. Each case is run with either pawn tapped.
INSTANTIATE_TEST_SUITE_P(
    Table, JointEndOfMove,
    ::testing::Values(JointEndRow{"leader_tapped_onto_a_star", 1, 19, 4, Then::TurnEnds},
                      JointEndRow{"partner_tapped_onto_a_star", 0, 19, 4, Then::TurnEnds},
                      JointEndRow{"leader_tapped_onto_a_star_with_a_six", 1, 18, 6, Then::ExtraThrow},
                      JointEndRow{"partner_tapped_onto_a_star_with_a_six", 0, 18, 6, Then::ExtraThrow},
                      JointEndRow{"leader_tapped_onto_a_plain_square", 1, 14, 4, Then::TurnEnds},
                      JointEndRow{"partner_tapped_onto_a_plain_square", 0, 14, 4, Then::TurnEnds}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
