// The rule book on the plain board, without a device: legal moves, move
// scores and what an arrival does, each row checked against the board
// invariant after the move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "rules/arrival_rows.h"
#include "rules/board.h"
#include "rules/bot_choice.h"
#include "rules/legal_move_rows.h"
#include "rules/position_rows.h"
#include "rules/row_name.h"
#include "rules/score_rows.h"

namespace {

using match::MyGameMode;
using rules::Board;
using rules::Move;
using rules::PawnId;
using rules_test::modelBoard;

using rules_test::rowName;

class BoardLegalMoves : public ::testing::TestWithParam<rules_test::LegalRow> {};

// Asks the same question in two ways, directly for one move and through the list for the seat, so
// that the two answers cannot drift apart.
TEST_P(BoardLegalMoves, FollowTheRuleBook) {
  const auto& row = GetParam();
  const Board board = modelBoard(row.mode, row.position);
  const Move move{row.seat, row.pawn, row.die};
  EXPECT_EQ(board.isLegal(move), row.legal);
  const rules::MoveList legal = board.legalMoves(row.seat, row.die);
  // A count of exactly 1 also catches a move that is listed twice.
  EXPECT_EQ(std::count(legal.begin(), legal.end(), move), row.legal ? 1 : 0) << "listed exactly when legal";
  // The order matters beyond tidiness: among equal scores the bot takes the first pawn in index
  // order.
  EXPECT_TRUE(std::is_sorted(legal.begin(), legal.end(), [](Move a, Move b) { return a.pawn < b.pawn; }));
}

INSTANTIATE_TEST_SUITE_P(Table, BoardLegalMoves, ::testing::ValuesIn(rules_test::legalRows()),
                         rowName<rules_test::LegalRow>);

class BoardMoveScores : public ::testing::TestWithParam<rules_test::ScoreRow> {};

TEST_P(BoardMoveScores, RankByTheFirstRuleThatApplies) {
  const auto& row = GetParam();
  const Board board = modelBoard(row.mode, row.position);
  // The mover is seat 0 in this table and in the arrivals below, so each row has to be written
  // from that seat's side.
  EXPECT_EQ(rules::moveScore(board, {0, row.pawn, row.die}), row.score);
}

INSTANTIATE_TEST_SUITE_P(Table, BoardMoveScores, ::testing::ValuesIn(rules_test::scoreRows()),
                         rowName<rules_test::ScoreRow>);

class BoardArrivals : public ::testing::TestWithParam<rules_test::ArrivalRow> {};

TEST_P(BoardArrivals, FollowTheRuleBook) {
  const auto& row = GetParam();
  Board board = modelBoard(row.mode, row.position);
  // Read before the move, because apply changes the board and may open the home stretch itself.
  const bool openBefore = board.canEnterHome(0);
  const rules::MoveOutcome outcome = board.apply({0, row.pawn, row.die});
  EXPECT_EQ(board.faults(), "");

  for (const rules_test::Expect& e : row.after) {
    EXPECT_EQ(board.position({e.seat, e.pawn}), e.entry) << "seat " << e.seat << " pawn " << e.pawn;
    // A row that lists another seat's pawn at -1 thereby claims that this move captured it. A pawn
    // that was in the yard all along must be left out of the row, or the check fails.
    if (e.seat != 0 && e.entry < 0) {
      EXPECT_NE(std::find(outcome.captured.begin(), outcome.captured.end(), PawnId{e.seat, e.pawn}),
                outcome.captured.end())
          << "seat " << e.seat << " pawn " << e.pawn << " is reported captured";
    }
  }
  EXPECT_EQ(outcome.anotherThrow, row.then == rules_test::Then::ExtraThrow);
  EXPECT_EQ(outcome.seatFinished, row.then == rules_test::Then::SeatFinished);
  // Once open, the home stretch stays open, so a row need not repeat it. The outcome reports
  // opensHome just for the move that changes it: a second capture leaves canEnterHome true but
  // opensHome false.
  EXPECT_EQ(board.canEnterHome(0), row.canEnterHome || openBefore);
  EXPECT_EQ(outcome.opensHome, board.canEnterHome(0) && !openBefore);
  const PawnId mover{0, row.pawn};
  // Stops here on a mismatch, so that partner is not asked about a pawn without a joint.
  ASSERT_EQ(board.inJoint(mover), row.jointPartner.has_value());
  if (row.jointPartner) {
    EXPECT_EQ(board.partner(mover).pawn, *row.jointPartner);
  }
  EXPECT_EQ(board.finishedPawns(0), row.finishedPawns);
  EXPECT_EQ(outcome.to, board.position(mover));
}

INSTANTIATE_TEST_SUITE_P(Table, BoardArrivals, ::testing::ValuesIn(rules_test::arrivalRows()),
                         rowName<rules_test::ArrivalRow>);
// Arrivals at the finish go through the same test body and so meet the same checks on captures,
// joints and the invariant.
INSTANTIATE_TEST_SUITE_P(Finish, BoardArrivals, ::testing::ValuesIn(rules_test::finishArrivalRows()),
                         rowName<rules_test::ArrivalRow>);

// What an outcome reports beyond the position, for the view to show.
TEST(BoardOutcome, AJointMoveWalksHalfWithItsPartnerAndIsListedLeaderFirst) {
  Board board = modelBoard(MyGameMode::Master, {{{0, 0, 14}, {0, 1, 14}}, {{0, 0, 1}}});
  const rules::MoveOutcome outcome = board.apply({0, 0, 4});
  // The die shows 4 and the joint walks 4 / 2 = 2 squares, from 14 to 16.
  EXPECT_EQ(outcome.squares, 2);
  EXPECT_EQ(outcome.from, 14);
  EXPECT_EQ(outcome.to, 16);
  EXPECT_EQ(outcome.partner, (PawnId{0, 1}));
  EXPECT_FALSE(outcome.anotherThrow);
  const rules::PawnList& listed = board.pawnsOn(board.routeSquare(0, 16));
  // The move was made with pawn 0, yet pawn 1 is listed first: the joint names it as leader, and
  // moving through the other pawn does not change that.
  EXPECT_EQ(std::vector<PawnId>(listed.begin(), listed.end()), (std::vector<PawnId>{{0, 1}, {0, 0}}));
  EXPECT_TRUE(board.isBlockade(board.routeSquare(0, 16)));
}

TEST(BoardOutcome, EnteringUsesUpTheSix) {
  Board board = modelBoard(MyGameMode::Classic);
  const rules::MoveOutcome outcome = board.apply({0, 2, 6});
  EXPECT_EQ(outcome.from, -1);
  EXPECT_EQ(outcome.to, 0);
  // Entering goes from -1 to 0 but counts as no squares walked, since the six is spent on leaving
  // the yard.
  EXPECT_EQ(outcome.squares, 0);
  EXPECT_TRUE(outcome.anotherThrow);
}

TEST(BoardOutcome, AReceivedMoveIsCarriedOutAsReceivedWhenItFitsTheRoute) {
  Board board = modelBoard(MyGameMode::Classic, {{{1, 2, 53}, {1, 3, 56}}});
  EXPECT_TRUE(board.fitsRoute({1, 0, 3})) << "a yard pawn with a 3 is not legal but is replayed";
  EXPECT_FALSE(board.isLegal({1, 0, 3}));
  // 53 + 3 = 56 is the finish itself; with a 4 the pawn would need entry 57, which the route does
  // not have.
  EXPECT_TRUE(board.fitsRoute({1, 2, 3}));
  EXPECT_FALSE(board.fitsRoute({1, 2, 4})) << "beyond the finish";
  EXPECT_FALSE(board.fitsRoute({1, 3, 1})) << "a finished pawn";
  // Pawn 1 is in the yard, where a 3 was accepted above, so it is the value 7 that is refused. The
  // next two lines refuse a pawn and a seat just past the last index, 3.
  EXPECT_FALSE(board.fitsRoute({1, 1, 7}));
  EXPECT_FALSE(board.fitsRoute({1, 4, 1}));
  EXPECT_FALSE(board.fitsRoute({4, 0, 6}));
  // apply does not ask isLegal: the yard pawn goes to the start square although the die shows 3.
  board.apply({1, 0, 3});
  EXPECT_EQ(board.position({1, 0}), 0);
  EXPECT_EQ(board.faults(), "");
}

TEST(BoardOutcome, SendingAJointHomeTakesBothPawnsAndAYardPawnStays) {
  Board board = modelBoard(MyGameMode::Master, {{{1, 0, 5}, {1, 1, 5}}, {{1, 0, 1}}});
  board.sendHome({1, 1});
  EXPECT_EQ(board.position({1, 0}), -1);
  EXPECT_EQ(board.position({1, 1}), -1);
  EXPECT_FALSE(board.inJoint({1, 0}));
  // The pawn is already in the yard, so the second call must change nothing and leave the board
  // consistent.
  board.sendHome({1, 1});
  EXPECT_EQ(board.faults(), "");
}

// The invariant itself: positions the rules never produce are reported.
TEST(BoardInvariant, ReportsJointsTheRulesNeverForm) {
  Board onSafe = modelBoard(MyGameMode::Master, {{{0, 0, 8}, {0, 1, 8}}});
  // join is called directly and does not refuse the pair, which is how the test gets a position
  // that no move leads to. Entry 8 of seat 0 is the safe square Track08.
  onSafe.join({0, 0}, {0, 1});
  EXPECT_NE(onSafe.faults().find("safe square"), std::string::npos) << onSafe.faults();

  Board atFinish = modelBoard(MyGameMode::Master, {{{0, 0, 56}, {0, 1, 56}}});
  atFinish.join({0, 0}, {0, 1});
  EXPECT_NE(atFinish.faults().find("off the squares of play"), std::string::npos) << atFinish.faults();

  Board classic = modelBoard(MyGameMode::Classic, {{{0, 0, 10}, {0, 1, 10}}});
  classic.join({0, 0}, {0, 1});
  EXPECT_NE(classic.faults().find("outside Master"), std::string::npos) << classic.faults();
  EXPECT_FALSE(classic.isOk());
}

}  // namespace
