// How a bot ranks its legal pawns: the first rule that applies gives the score.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "rules/board_fixture.h"
#include "rules/board_setup.h"
#include "rules/ludo_pawn_controller.h"
#include "rules/row_name.h"
#include "rules/score_rows.h"

namespace {

using match::MyGameMode;
using rules_test::BoardFixture;
using rules_test::Position;

using rules_test::ScoreRow;
using rules_test::scoreRows;

class MoveScores : public ::testing::TestWithParam<ScoreRow> {};

// Asks a single pawn for its score, with seat 0 on turn, and makes no move. Each row gives one
// position, pawn and die value.
TEST_P(MoveScores, RankByTheFirstRuleThatApplies) {
  const ScoreRow& row = GetParam();
  BoardFixture board({.mode = row.mode});
  rules_test::setUp(board, row.position);
  board.setTurn(0);
  EXPECT_EQ(board.pawn(0, row.pawn).GetMoveScore(row.die), row.score);
}

using rules_test::rowName;

// A new ranking case needs just another row in scoreRows(); rowName turns the row into the test's
// name.
INSTANTIATE_TEST_SUITE_P(Table, MoveScores, ::testing::ValuesIn(scoreRows()), rowName<ScoreRow>);

}  // namespace
