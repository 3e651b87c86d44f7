// Which pawn may move for a die value, across the three rules variants.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/game_object.h"
#include "rules/board_fixture.h"
#include "rules/board_setup.h"
#include "rules/legal_move_rows.h"
#include "rules/ludo_pawn_controller.h"
#include "rules/row_name.h"

namespace {

using match::MyGameMode;
using rules_test::BoardFixture;
using rules_test::Joint;
using rules_test::Placed;
using rules_test::Position;

using rules_test::LegalRow;
using rules_test::legalRows;

class LegalMoves : public ::testing::TestWithParam<LegalRow> {};

// Sets up the position before handing the turn to the row's seat, then asks one pawn about one die
// value without moving it.
TEST_P(LegalMoves, FollowTheRuleBook) {
  const LegalRow& row = GetParam();
  BoardFixture board({.mode = row.mode});
  rules_test::setUp(board, row.position);
  board.setTurn(row.seat);
  rules::LudoPawnController& pawn = board.pawn(row.seat, row.pawn);
  // This call is not a pure question: it also highlights a legal pawn and unlocks its button,
  // which the two checks below rely on.
  EXPECT_EQ(pawn.CheckIfCanMove(row.die), row.legal);
  EXPECT_EQ(pawn.highlight->activeSelf(), row.legal)
      << "a legal pawn highlights itself, others stay as they are";
  EXPECT_EQ(pawn.button->interactable, row.legal);
}

using rules_test::rowName;

INSTANTIATE_TEST_SUITE_P(Table, LegalMoves, ::testing::ValuesIn(legalRows()), rowName<LegalRow>);

// A six lets a pawn out of the yard, so the move is legal. The bot's pawn must still stay dark and
// untappable.
TEST(LegalMoves, AreNeverHighlightedForABotSeat) {
  BoardFixture board({.seats = {"alice", "bob_BOT", "carol", "dave"}});
  board.setTurn(1);
  rules::LudoPawnController& pawn = board.pawn(1, 0);
  EXPECT_TRUE(pawn.CheckIfCanMove(6));
  EXPECT_FALSE(pawn.highlight->activeSelf());
  EXPECT_FALSE(pawn.button->interactable);
}

// A pawn in the yard cannot move with a 3. The failed check does not clear the highlight that was
// set before it, so clearing is left to the caller.
TEST(LegalMoves, AnIllegalPawnKeepsAnEarlierHighlight) {
  BoardFixture board;
  rules::LudoPawnController& pawn = board.pawn(0, 0);
  pawn.Highlight(true);
  EXPECT_FALSE(pawn.CheckIfCanMove(3));
  EXPECT_TRUE(pawn.highlight->activeSelf());
}

}  // namespace
