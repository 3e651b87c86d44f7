// Resolving a throw of the seat on turn: three sixes, the automatic move,
// the bot's choice, waiting for a tap, and no legal pawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/game_object.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "rules/board_fixture.h"
#include "rules/board_invariant.h"
#include "rules/board_setup.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_pawn_controller.h"
#include "rules/turn_control_stand_in.h"

namespace {

using match::MyGameMode;
using rules::LudoPawnController;
using rules_test::BoardFixture;
using rules_test::Position;

using rules_test::kPawnMove;

int highlighted(BoardFixture& board, int seat) {
  int count = 0;
  for (int i = 0; i < 4; ++i) count += board.pawn(seat, i).highlight->activeSelf() ? 1 : 0;
  return count;
}

// Seat 1 is the bot, which is why the bot tests place pawns for seat 1 and give it the turn.
BoardFixture::Options withBot(MyGameMode mode = MyGameMode::Classic) {
  return {.seats = {"alice", "bob_BOT", "carol", "dave"}, .mode = mode};
}

// A script whose delays tell the entries apart: entry i waits 2 + i / 1000 s.
void giveScript(BoardFixture& board, std::vector<int> values) {
  auto& gm = board.gm();
  gm.botDiceValues = std::move(values);
  // The loop appends, so old delays have to go first. Afterwards there is exactly one delay for
  // each dice value, at the same index.
  gm.botDelays.clear();
  for (std::size_t i = 0; i < gm.botDiceValues.size(); ++i) gm.botDelays.push_back(2.0 + i / 1000.0);
}

TEST(ThrowResolution, AThirdSixEndsTheTurnWithoutAMove) {
  BoardFixture board;
  board.place(0, 0, 10);
  // Stands for two sixes already thrown in this turn, so the 6 below is the third.
  board.board().SixStepsCount = 2;
  board.board().HighlightPawnsToMove(0, 6);
  EXPECT_EQ(highlighted(board, 0), 0);
  EXPECT_FALSE(board.board().nextShotPossible);
  EXPECT_TRUE(board.room().texts(kPawnMove).empty());
  // The two runs add up to 0.99 s and 1.01 s, one on each side of the expected second.
  board.run(0.99);
  EXPECT_EQ(board.turns().count("SendFinishTurn"), 0);
  board.run(0.02);
  EXPECT_EQ(board.turns().count("SendFinishTurn"), 1) << "1.0 s after the throw";
  EXPECT_EQ(board.pawn(0, 0).currentPosition, 10);

  board.board().setMyTurn();
  EXPECT_EQ(board.board().SixStepsCount, 0) << "the next turn counts sixes from 0";
}

TEST(ThrowResolution, SixesCountWithinTheTurn) {
  BoardFixture board;
  board.place(0, 0, 10);
  board.place(0, 1, 30);
  board.board().HighlightPawnsToMove(0, 6);
  EXPECT_EQ(board.board().SixStepsCount, 1);
  EXPECT_TRUE(board.board().nextShotPossible);
  // Pawns 0 and 1 can go on to 16 and 36, and the 6 lets the two yard pawns out, which makes four.
  EXPECT_EQ(highlighted(board, 0), 4) << "with a six the board pawns and the yard pawns may all move";
  board.board().Unhighlight();
  EXPECT_EQ(highlighted(board, 0), 0);
}

TEST(ThrowResolution, TwoSixesThenAThreeMovesAndEndsTheTurn) {
  BoardFixture board;
  board.place(0, 0, 10);
  board.board().SixStepsCount = 2;
  // Set to true beforehand so that the check below proves the 3 clears it, and does not just find
  // a default.
  board.board().nextShotPossible = true;
  board.board().HighlightPawnsToMove(0, 3);
  EXPECT_EQ(board.board().SixStepsCount, 0);
  EXPECT_FALSE(board.board().nextShotPossible);
  // Three squares take 0.39 s, so the pawn has just arrived when this run ends.
  board.run(0.4);
  EXPECT_EQ(board.pawn(0, 0).currentPosition, 13);
  // The clock reaches 1.35 s here and 1.45 s after the next run. The turn should end between them,
  // at 0.39 + 1.0 = 1.39 s.
  board.run(0.95);
  EXPECT_EQ(board.turns().count("SendFinishTurn"), 0);
  board.run(0.1);
  EXPECT_EQ(board.turns().count("SendFinishTurn"), 1) << "1.0 s after the arrival at 0.39 s";
  EXPECT_BOARD_OK(board.scene());
}

TEST(ThrowResolution, ASixWithAllPawnsInTheYardWaitsForTheLocalPlayersTap) {
  BoardFixture board;
  board.board().HighlightPawnsToMove(0, 6);
  EXPECT_EQ(highlighted(board, 0), 4);
  // The list of movable pawns is filled for the local player too, despite its name.
  EXPECT_EQ(board.board().botPawns.size(), 4u);
  // Five seconds is far longer than any move or turn end in these tests, so a pawn moving by
  // itself would show.
  board.run(5.0);
  EXPECT_TRUE(board.room().texts(kPawnMove).empty());
  EXPECT_FALSE(board.anyPawnMoving());
  EXPECT_EQ(board.pawn(0, 2).currentPosition, -1);

  EXPECT_TRUE(board.pawn(0, 2).button->click());
  // The event text begins with the pawn's index and ends with the die value.
  EXPECT_EQ(board.room().texts(kPawnMove), std::vector<std::string>{"2;0;6"});
  EXPECT_EQ(highlighted(board, 0), 0) << "a tap removes every highlight";
  EXPECT_FALSE(board.pawn(0, 3).button->click()) << "and no other pawn can be tapped";
  board.run(0.3);
  EXPECT_EQ(board.pawn(0, 2).currentPosition, 0);
  EXPECT_BOARD_OK(board.scene());
}

TEST(ThrowResolution, ASingleLegalPawnMovesWithoutATapAndSendsItsEvent) {
  BoardFixture board;
  board.place(0, 3, 10);
  // The three yard pawns need a six, so with a 3 only pawn 3 can move.
  board.board().HighlightPawnsToMove(0, 3);
  EXPECT_EQ(board.room().texts(kPawnMove), std::vector<std::string>{"3;0;3"});
  EXPECT_TRUE(board.gm().diceShot);
  board.run(0.4);
  EXPECT_EQ(board.pawn(0, 3).currentPosition, 13);
  EXPECT_BOARD_OK(board.scene());
}

TEST(ThrowResolution, AJointAsTheOnlyChoiceMovesThroughItsOtherPawn) {
  BoardFixture board({.mode = MyGameMode::Master});
  board.place(0, 2, 20);
  board.place(0, 3, 20);
  board.makeJoint(0, 2, 3);
  board.board().HighlightPawnsToMove(0, 4);
  // Pawn 3 leads the joint, so the event names pawn 2. It carries the thrown 4, while both pawns
  // advance by half of it, from 20 to 22.
  EXPECT_EQ(board.room().texts(kPawnMove), std::vector<std::string>{"2;0;4"})
      << "through the pawn that does not lead, with the full value";
  board.run(0.3);
  EXPECT_EQ(board.pawn(0, 2).currentPosition, 22);
  EXPECT_EQ(board.pawn(0, 3).currentPosition, 22);
  EXPECT_BOARD_OK(board.scene());
}

TEST(ThrowResolution, NoLegalPawnPausesTheClockAndEndsTheTurnASecondLater) {
  BoardFixture board;
  board.board().HighlightPawnsToMove(0, 3);
  // Comparing the whole log also fixes the order of the two calls and rules out any further one.
  EXPECT_EQ(board.turns().calls, (std::vector<std::string>{"restartTimer", "PauseTimers"}));
  board.run(0.99);
  EXPECT_EQ(board.turns().count("SendFinishTurn"), 0);
  board.run(0.02);
  EXPECT_EQ(board.turns().count("SendFinishTurn"), 1);
}

TEST(ThrowResolution, ASixWithNoLegalPawnAlsoEndsTheTurn) {
  BoardFixture board;
  // From 53 a 6 would lead to 59, beyond the finish at 56, and no pawn is left in the yard to
  // bring out. The turn ends even though a six otherwise allows another throw.
  for (int i = 0; i < 4; ++i) board.place(0, i, 53);
  board.board().HighlightPawnsToMove(0, 6);
  board.run(1.01);
  EXPECT_EQ(board.turns().count("SendFinishTurn"), 1);
}

// The bot's choice: the first pawn, in index order, with the highest score.
struct BotChoiceRow {
  // Becomes the gtest parameter name unchanged, so it may hold only letters, digits and
  // underscores and has to differ from row to row.
  const char* name;
  Position position;  // seat 1 is the bot
  int die;
  // Index of the bot's pawn that has to move.
  int chosen;
};

void PrintTo(const BotChoiceRow& row, std::ostream* out) { *out << row.name; }

class BotChoice : public ::testing::TestWithParam<BotChoiceRow> {};

TEST_P(BotChoice, TakesTheFirstBestPawnAfterTheScriptsDelay) {
  const BotChoiceRow& row = GetParam();
  BoardFixture board(withBot());
  giveScript(board, {1, 2, 3, 4, 5, 6, 1, 2, 3, 4});
  rules_test::setUp(board, row.position);
  board.setTurn(1);
  // Starting at 3 shows which script entry is read. The counter goes to 4 and the delay comes from
  // entry 4; a delay from entry 3 would end at 2.003 s and already show as a moving pawn at 2.0039
  // s.
  board.board().botCounter = 3;
  std::vector<int> before;
  // Taken before the throw, so that the end of the test can tell the one pawn that moved from the
  // three that stayed.
  for (int i = 0; i < 4; ++i) before.push_back(board.pawn(1, i).currentPosition);

  board.board().HighlightPawnsToMove(1, row.die);
  EXPECT_EQ(highlighted(board, 1), 0) << "a bot's pawns are never highlighted";
  board.run(2.0039);
  EXPECT_FALSE(board.anyPawnMoving()) << "the move waits delay entry 4 (2.004 s)";
  board.run(0.002);
  EXPECT_TRUE(board.pawn(1, row.chosen).isMoving());
  EXPECT_EQ(board.board().botCounter, 4);
  board.run(2.0);
  for (int i = 0; i < 4; ++i) {
    if (i == row.chosen) continue;
    EXPECT_EQ(board.pawn(1, i).currentPosition, before[i]) << "pawn " << i;
  }
  EXPECT_NE(board.pawn(1, row.chosen).currentPosition, before[row.chosen]);
  EXPECT_TRUE(board.room().texts(kPawnMove).empty()) << "no event for a bot's move";
  EXPECT_BOARD_OK(board.scene());
}

// Scores follow the rules in score_rows.h. With a 3, pawns on 10 and 5 land on the safe entries 13
// and 8 for 400 each, so the lower index wins. Seat 1 starts on track square 13: its pawn on entry
// 22 with a 6 reaches entry 28, which is track 41, and captures for 500, but finishing from 50
// brings 1000.
INSTANTIATE_TEST_SUITE_P(
    Table, BotChoice,
    ::testing::Values(
        BotChoiceRow{"all_in_the_yard_with_a_six_takes_the_first", {}, 6, 0},
        BotChoiceRow{"leaving_the_yard_beats_an_ordinary_move", {{{1, 0, 22}}}, 6, 1},
        BotChoiceRow{"a_star_beats_an_ordinary_move", {{{1, 0, 20}, {1, 1, 5}}}, 3, 1},
        BotChoiceRow{"equal_scores_take_the_first", {{{1, 0, 10}, {1, 1, 5}}}, 3, 0},
        BotChoiceRow{"finishing_beats_a_capture", {{{1, 0, 22}, {1, 1, 50}, {0, 0, 41, true}}}, 6, 1},
        BotChoiceRow{"a_capture_beats_leaving_a_star", {{{1, 0, 8}, {1, 1, 20}, {0, 0, 35, true}}}, 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BotResolution, ASingleLegalPawnMovesAtOnceAndTheCounterStays) {
  BoardFixture board(withBot());
  giveScript(board, {1, 2, 3, 4});
  board.place(1, 0, 10);
  board.setTurn(1);
  board.board().botCounter = 2;
  board.board().HighlightPawnsToMove(1, 3);
  // Checked without running the clock: with one legal pawn there is no choice to make, so no
  // scripted delay is waited for and the counter keeps its value.
  EXPECT_TRUE(board.pawn(1, 0).isMoving());
  EXPECT_EQ(board.board().botCounter, 2);
  board.run(0.4);
  EXPECT_EQ(board.pawn(1, 0).currentPosition, 13);
  EXPECT_BOARD_OK(board.scene());
}

TEST(BotResolution, AJointAsTheOnlyChoiceMovesAtOnce) {
  BoardFixture board(withBot(MyGameMode::Master));
  giveScript(board, {1, 2, 3, 4});
  board.place(1, 0, 20);
  board.place(1, 1, 20);
  board.makeJoint(1, 0, 1);
  board.setTurn(1);
  // The joint counts as one choice, and the two yard pawns cannot leave with a 2, so the bot has
  // nothing to weigh up.
  board.board().HighlightPawnsToMove(1, 2);
  EXPECT_TRUE(board.pawn(1, 0).isMoving());
  EXPECT_TRUE(board.pawn(1, 1).isMoving());
  EXPECT_EQ(board.board().botCounter, 0);
  board.run(0.2);
  // Half of the 2 is one square, from 20 to 21.
  EXPECT_EQ(board.pawn(1, 0).currentPosition, 21);
  EXPECT_BOARD_OK(board.scene());
}

TEST(BotResolution, TheBotEndsItsOwnTurnOnEveryDevice) {
  BoardFixture board(withBot());
  giveScript(board, {1, 2, 3, 4});
  board.place(1, 0, 10);
  board.setTurn(1);
  board.board().HighlightPawnsToMove(1, 3);
  // The pawn arrives at 0.39 s and the turn ends a second later, so the checks at 1.38 s and 1.40
  // s enclose 1.39 s.
  board.run(1.38);
  EXPECT_EQ(board.turns().count("SendFinishTurn"), 0);
  board.run(0.02);
  EXPECT_EQ(board.turns().count("SendFinishTurn"), 1);
}

}  // namespace
