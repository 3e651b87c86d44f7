// Turns on the plain board, without a device: what a throw leaves the seat,
// the bot's pick, every pawn of a seat finishing in each mode, and whole
// seeded games with the invariant checked after every move.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rules/board.h"
#include "rules/bot_choice.h"
#include "rules/position_rows.h"
#include "rules/throw_resolution.h"

namespace {

using match::MyGameMode;
using rules::Board;
using rules::Move;
using rules::ThrowResolution;
using rules_test::modelBoard;
using rules_test::Position;
using Kind = ThrowResolution::Kind;

// One throw and what it must resolve to. The inputs are the position, the seat, the die, the sixes
// thrown before it and whether a bot plays; the fields from kind onwards are the expected result.
struct ThrowRow {
  const char* name;
  MyGameMode mode;
  Position position;
  int seat;
  int die;
  int sixesBefore;
  bool bot;
  Kind kind;
  int moved;  // pawn of the move made without a tap; -1 for none
  int legal;  // number of legal moves
  int sixesAfter;
  bool anotherThrow;
};

// GoogleTest finds this overload by the row's type and prints the row's name in failure messages
// instead of its raw bytes.
void PrintTo(const ThrowRow& row, std::ostream* out) { *out << row.name; }

class ThrowResolutions : public ::testing::TestWithParam<ThrowRow> {};

TEST_P(ThrowResolutions, FollowTheRuleBook) {
  const ThrowRow& row = GetParam();
  const Board board = modelBoard(row.mode, row.position);
  // The board is const: resolving a throw decides what happens but moves nothing. The caller
  // carries out the move with apply.
  const ThrowResolution r = rules::resolveThrow(board, row.seat, row.die, row.sixesBefore, row.bot);
  EXPECT_EQ(r.kind, row.kind);
  EXPECT_EQ(static_cast<int>(r.legal.size()), row.legal);
  EXPECT_EQ(r.sixesInARow, row.sixesAfter);
  EXPECT_EQ(r.anotherThrow, row.anotherThrow);
  // For rows without a move of their own, r.move is not compared, since it has no meaning there.
  if (row.moved >= 0) {
    EXPECT_EQ(r.move, (Move{row.seat, row.moved, row.die})) << "the full value is moved";
  }
}

// The sixes count includes this throw: 2 before and a 6 gives 3, which ends the throw with no
// legal moves listed, while any other value resets it to 0. A pawn on 10 with a 6 has four legal
// moves, itself and three yard pawns. A joint alone lists two moves, one for each pawn, but they
// are one choice, made through the pawn that does not lead. Four pawns on 53 cannot use a 6, as 53
// + 6 = 59 passes the finish at 56, yet the six still grants another throw.
INSTANTIATE_TEST_SUITE_P(
    Table, ThrowResolutions,
    ::testing::Values(
        ThrowRow{"a_third_six_moves_nothing",
                 MyGameMode::Classic,
                 {{{0, 0, 10}}},
                 0,
                 6,
                 2,
                 false,
                 Kind::ThirdSix,
                 -1,
                 0,
                 3,
                 false},
        ThrowRow{"a_second_six_grants_another_throw",
                 MyGameMode::Classic,
                 {{{0, 0, 10}}},
                 0,
                 6,
                 1,
                 false,
                 Kind::PlayersChoice,
                 -1,
                 4,
                 2,
                 true},
        ThrowRow{"two_sixes_then_a_three_moves_and_counts_from_zero",
                 MyGameMode::Classic,
                 {{{0, 0, 10}}},
                 0,
                 3,
                 2,
                 false,
                 Kind::OnlyChoice,
                 0,
                 1,
                 0,
                 false},
        ThrowRow{"a_six_with_all_pawns_in_the_yard_waits_for_a_tap",
                 MyGameMode::Classic,
                 {},
                 0,
                 6,
                 0,
                 false,
                 Kind::PlayersChoice,
                 -1,
                 4,
                 1,
                 true},
        ThrowRow{"a_bot_with_all_pawns_in_the_yard_takes_the_first",
                 MyGameMode::Classic,
                 {},
                 1,
                 6,
                 0,
                 true,
                 Kind::BotsChoice,
                 0,
                 4,
                 1,
                 true},
        ThrowRow{"one_legal_pawn_moves_by_itself",
                 MyGameMode::Classic,
                 {{{0, 3, 10}}},
                 0,
                 3,
                 0,
                 false,
                 Kind::OnlyChoice,
                 3,
                 1,
                 0,
                 false},
        ThrowRow{"one_legal_pawn_of_a_bot_moves_by_itself",
                 MyGameMode::Classic,
                 {{{1, 3, 10}}},
                 1,
                 3,
                 0,
                 true,
                 Kind::OnlyChoice,
                 3,
                 1,
                 0,
                 false},
        ThrowRow{"a_joint_alone_moves_through_its_other_pawn",
                 MyGameMode::Master,
                 {{{0, 2, 20}, {0, 3, 20}}, {{0, 2, 3}}},
                 0,
                 4,
                 0,
                 false,
                 Kind::OnlyChoice,
                 2,
                 2,
                 0,
                 false},
        ThrowRow{"a_joint_alone_led_by_its_first_pawn",
                 MyGameMode::Master,
                 {{{0, 2, 20}, {0, 3, 20}}, {{0, 3, 2}}},
                 0,
                 4,
                 0,
                 true,
                 Kind::OnlyChoice,
                 3,
                 2,
                 0,
                 false},
        ThrowRow{"a_joint_with_an_odd_value_and_no_other_pawn",
                 MyGameMode::Master,
                 {{{0, 2, 20}, {0, 3, 20}}, {{0, 2, 3}}},
                 0,
                 3,
                 0,
                 false,
                 Kind::NoPawn,
                 -1,
                 0,
                 0,
                 false},
        ThrowRow{"no_legal_pawn", MyGameMode::Classic, {}, 0, 3, 0, false, Kind::NoPawn, -1, 0, 0, false},
        ThrowRow{"a_six_with_no_legal_pawn",
                 MyGameMode::Classic,
                 {{{0, 0, 53}, {0, 1, 53}, {0, 2, 53}, {0, 3, 53}}},
                 0,
                 6,
                 0,
                 false,
                 Kind::NoPawn,
                 -1,
                 0,
                 1,
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// The bot's pick: the first pawn, in index order, with the highest score.
struct BotRow {
  const char* name;
  MyGameMode mode;
  Position position;  // seat 1 is the bot
  int die;
  int chosen;
};

void PrintTo(const BotRow& row, std::ostream* out) { *out << row.name; }
class BotChoices : public ::testing::TestWithParam<BotRow> {};

TEST_P(BotChoices, TakeTheFirstBestPawn) {
  const BotRow& row = GetParam();
  const Board board = modelBoard(row.mode, row.position);
  const ThrowResolution r = rules::resolveThrow(board, 1, row.die, 0, true);
  // A row must leave the bot a real choice. With a single legal pawn or a lone joint the kind
  // would be OnlyChoice and the scores would not be tested.
  ASSERT_EQ(r.kind, Kind::BotsChoice);
  EXPECT_EQ(r.move, (Move{1, row.chosen, row.die}));
}

// Seat 1 starts on track 13, so its entry e lies on track 13 + e. Pawn 0 on 22 with a 6 reaches
// entry 28, track 41, where seat 0 stands: a capture, but pawn 1 goes 50 + 6 = 56 and finishes.
// With a 2, a pawn on 20 reaches entry 22, track 35, and captures there. The star row moves 5 + 3
// = 8. In the Quick row pawn 1 could finish with the 6, but after a capture it scores no higher
// than pawn 0, so the lower index wins.
INSTANTIATE_TEST_SUITE_P(
    Table, BotChoices,
    ::testing::Values(
        BotRow{"leaving_the_yard_beats_an_ordinary_move", MyGameMode::Classic, {{{1, 0, 22}}}, 6, 1},
        BotRow{"a_star_beats_an_ordinary_move", MyGameMode::Classic, {{{1, 0, 20}, {1, 1, 5}}}, 3, 1},
        BotRow{"equal_scores_take_the_first", MyGameMode::Classic, {{{1, 0, 10}, {1, 1, 5}}}, 3, 0},
        BotRow{"finishing_beats_a_capture",
               MyGameMode::Classic,
               {{{1, 0, 22}, {1, 1, 50}, {0, 0, 41, true}}},
               6,
               1},
        BotRow{"a_capture_beats_leaving_a_star",
               MyGameMode::Classic,
               {{{1, 0, 8}, {1, 1, 20}, {0, 0, 35, true}}},
               2,
               1},
        BotRow{"joining_an_own_pawn_beats_a_capture",
               MyGameMode::Classic,
               {{{1, 0, 15}, {1, 1, 20}, {1, 2, 17}, {0, 0, 35, true}}},
               2,
               0},
        BotRow{"quick_after_a_capture_every_board_pawn_is_equal",
               MyGameMode::Quick,
               {{{1, 0, 10}, {1, 1, 50}}, {}, {1}},
               6,
               0}),
    [](const auto& info) { return std::string(info.param.name); });

// Every pawn of a seat reaching the finish, one move after another: each
// finished pawn grants another throw until the seat has brought home what
// the mode asks (one in Quick, four otherwise). In Master the finish holds
// no joint and blocks nothing, and a joint that finishes counts as two.
struct FinishStep {
  int pawn;
  // The value thrown, not the squares walked: a joint needs twice its distance to the finish.
  int die;
  int finishedAfter;
  bool seatFinished;
};

struct FinishRow {
  const char* name;
  MyGameMode mode;
  Position position;  // seat 0, which has captured before
  std::vector<FinishStep> steps;
};

void PrintTo(const FinishRow& row, std::ostream* out) { *out << row.name; }

class SeatFinishing : public ::testing::TestWithParam<FinishRow> {};

TEST_P(SeatFinishing, BringsEveryPawnHome) {
  const FinishRow& row = GetParam();
  // One board is carried through all the steps, so each step starts from what the one before left.
  // That is why an illegal move or a fault stops the row at once.
  Board board = modelBoard(row.mode, row.position);
  for (const FinishStep& step : row.steps) {
    SCOPED_TRACE("pawn " + std::to_string(step.pawn));
    const Move move{0, step.pawn, step.die};
    ASSERT_TRUE(board.isLegal(move));
    const rules::MoveOutcome outcome = board.apply(move);
    ASSERT_EQ(board.faults(), "");
    EXPECT_TRUE(board.isFinished({0, step.pawn}));
    EXPECT_FALSE(board.inJoint({0, step.pawn})) << "nothing joins at the finish";
    // Checked after every step, so it also holds with two or more pawns of the seat on the finish,
    // where a pair on a square of play could have formed a blockade.
    EXPECT_FALSE(board.isBlockade(board.routeSquare(0, board.finishEntry(0))));
    EXPECT_EQ(board.finishedPawns(0), step.finishedAfter);
    EXPECT_EQ(outcome.seatFinished, step.seatFinished);
    // Finishing alone earns the next throw, whatever the die shows, and the end of the seat
    // overrides even a six: the last step of the joint row throws a 6 and gets no further throw.
    EXPECT_EQ(outcome.anotherThrow, !step.seatFinished);
  }
}

// The pawns stand 1, 2, 3 and 4 squares before the finish at 56, so each can come home with one
// throw. The last list marks seat 0 as having captured.
const Position kAllNearTheFinish{{{0, 0, 55}, {0, 1, 54}, {0, 2, 53}, {0, 3, 52}}, {}, {0}};

// A joint on 53 needs a 6, since 53 + 6 / 2 = 56, and takes the count from 2 to 4 in one move. A
// joint on 54 needs a 4 and takes it from 0 to 2; there it is moved through its leader, which
// works as well as through the other pawn. In Quick the first pawn home, 53 + 3 = 56, already
// finishes the seat while three pawns are still on their way.
INSTANTIATE_TEST_SUITE_P(
    Table, SeatFinishing,
    ::testing::Values(FinishRow{"classic_one_by_one",
                                MyGameMode::Classic,
                                kAllNearTheFinish,
                                {{0, 1, 1, false}, {1, 2, 2, false}, {2, 3, 3, false}, {3, 4, 4, true}}},
                      FinishRow{"master_one_by_one",
                                MyGameMode::Master,
                                kAllNearTheFinish,
                                {{0, 1, 1, false}, {1, 2, 2, false}, {2, 3, 3, false}, {3, 4, 4, true}}},
                      FinishRow{"master_two_singles_then_a_joint",
                                MyGameMode::Master,
                                {{{0, 0, 55}, {0, 1, 54}, {0, 2, 53}, {0, 3, 53}}, {{0, 2, 3}}, {0}},
                                {{0, 1, 1, false}, {1, 2, 2, false}, {2, 6, 4, true}}},
                      FinishRow{"master_a_joint_then_two_singles",
                                MyGameMode::Master,
                                {{{0, 0, 54}, {0, 1, 54}, {0, 2, 53}, {0, 3, 52}}, {{0, 0, 1}}, {0}},
                                {{1, 4, 2, false}, {2, 3, 3, false}, {3, 4, 4, true}}},
                      FinishRow{"quick_the_first_pawn_finishes_the_seat",
                                MyGameMode::Quick,
                                kAllNearTheFinish,
                                {{2, 3, 1, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Whole games of four bots from seeded dice, every move checked against
// the invariant; the board never locks a seat out of finishing.
class SeededGames : public ::testing::TestWithParam<MyGameMode> {};

// Plays the throw and move cycle as a turn loop would: resolve the throw, apply the move if there
// is one, then keep the dice or pass them on.
TEST_P(SeededGames, KeepTheInvariantAndFinish) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Board board = modelBoard(GetParam());
    // The engine's numbers are fixed by the standard but the distribution's are not, so a seed
    // repeats its game with one standard library and may give another game with a different one.
    std::mt19937 dice(seed);
    std::uniform_int_distribution<int> die(1, 6);
    std::vector<bool> finished(4, false);
    int seat = 0;
    int sixes = 0;
    int finishedSeats = 0;
    // The cap turns a game that cannot end into a failed check instead of an endless loop. Play
    // stops at three finished seats because the fourth then has nobody left to play against.
    for (int turn = 0; turn < 20000 && finishedSeats < 3; ++turn) {
      const ThrowResolution r = rules::resolveThrow(board, seat, die(dice), sixes, true);
      // The count goes back into the next resolveThrow; without it a third six in a row would
      // never be recognised.
      sixes = r.sixesInARow;
      bool again = false;
      // With the bot flag set, a real choice comes back as BotsChoice. The other results, a third
      // six or no legal pawn, leave the board as it is, and again stays false.
      if (r.kind == Kind::OnlyChoice || r.kind == Kind::BotsChoice) {
        const rules::MoveOutcome outcome = board.apply(r.move);
        ASSERT_EQ(board.faults(), "") << "after throw " << turn;
        again = outcome.anotherThrow;
        if (outcome.seatFinished) {
          finished[seat] = true;
          ++finishedSeats;
        }
      }
      // The same seat throws again and keeps its count of sixes; the reset below is for a change
      // of seat.
      if (again) continue;
      sixes = 0;
      // Steps at least once, then past finished seats. This ends because at least one of the four
      // seats is still unfinished: the third to finish leaves one, and the outer loop then stops.
      do seat = (seat + 1) % 4;
      while (finished[seat]);
    }
    EXPECT_EQ(finishedSeats, 3) << "every seat but the last finishes";
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, SeededGames,
                         ::testing::Values(MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick),
                         [](const auto& info) { return std::string(match::toString(info.param)); });

}  // namespace
