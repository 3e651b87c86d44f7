// Which pawn may move for a die value, across the three rules variants.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/game_object.h"
#include "rules/board_fixture.h"
#include "rules/board_setup.h"
#include "rules/ludo_pawn_controller.h"

namespace {

using match::MyGameMode;
using rules_test::BoardFixture;
using rules_test::Joint;
using rules_test::Placed;
using rules_test::Position;

// Routes have 57 entries: 0 the start, 51..55 the home column, 56 the finish.
// Seat s starts on track 13 × s, so its entry e lies on track 13 × s + e.
struct LegalRow {
  const char* name;
  MyGameMode mode;
  Position position;
  int seat;
  int pawn;
  int die;
  bool legal;
};

const std::vector<LegalRow>& legalRows() {
  static const std::vector<LegalRow> rows = {
      {"yard pawn with a 5", MyGameMode::Classic, {}, 0, 0, 5, false},
      {"yard pawn with a 6", MyGameMode::Classic, {}, 0, 0, 6, true},
      {"yard pawn with a 6 does not look at its start square",
       MyGameMode::Master,
       {{{0, 1, 0}, {0, 2, 0}}, {{0, 1, 2}}},
       0,
       0,
       6,
       true},
      {"second to last entry with a 1 finishes", MyGameMode::Classic, {{{0, 0, 55}}}, 0, 0, 1, true},
      {"second to last entry with a 2 passes the finish",
       MyGameMode::Classic,
       {{{0, 0, 55}}},
       0,
       0,
       2,
       false},
      {"a finished pawn never moves", MyGameMode::Classic, {{{0, 0, 56}}}, 0, 0, 1, false},
      {"exact throw to the finish", MyGameMode::Classic, {{{0, 0, 50}}}, 0, 0, 6, true},
      {"one beyond the finish", MyGameMode::Classic, {{{0, 0, 51}}}, 0, 0, 6, false},
      {"home column square to the finish", MyGameMode::Classic, {{{0, 0, 52}}}, 0, 0, 4, true},
      {"home column square beyond the finish", MyGameMode::Classic, {{{0, 0, 52}}}, 0, 0, 5, false},
      {"Classic has no home lock", MyGameMode::Classic, {{{0, 0, 45}}}, 0, 0, 6, true},
      {"Master before a capture: the last entry before home",
       MyGameMode::Master,
       {{{0, 0, 44}}},
       0,
       0,
       6,
       true},
      {"Master before a capture: into the home column", MyGameMode::Master, {{{0, 0, 45}}}, 0, 0, 6, false},
      {"Master after a capture: into the home column",
       MyGameMode::Master,
       {{{0, 0, 45}}, {}, {0}},
       0,
       0,
       6,
       true},
      {"Quick before a capture: into the home column", MyGameMode::Quick, {{{0, 0, 49}}}, 0, 0, 2, false},
      {"Quick before a capture: the last entry before home",
       MyGameMode::Quick,
       {{{0, 0, 49}}},
       0,
       0,
       1,
       true},
      {"the lock is the moving pawn's seat's", MyGameMode::Quick, {{{2, 0, 45}}, {}, {0}}, 2, 0, 6, false},
      {"Master: a single may not pass another seat's joint",
       MyGameMode::Master,
       {{{0, 0, 14}, {1, 0, 16, true}, {1, 1, 16, true}}, {{1, 0, 1}}},
       0,
       0,
       3,
       false},
      {"Master: a single may not land on another seat's joint",
       MyGameMode::Master,
       {{{0, 0, 14}, {1, 0, 16, true}, {1, 1, 16, true}}, {{1, 0, 1}}},
       0,
       0,
       2,
       false},
      {"Master: a single stopping before a joint",
       MyGameMode::Master,
       {{{0, 0, 14}, {1, 0, 16, true}, {1, 1, 16, true}}, {{1, 0, 1}}},
       0,
       0,
       1,
       true},
      {"Master: a single may not land on its own joint",
       MyGameMode::Master,
       {{{0, 0, 18}, {0, 1, 20}, {0, 2, 20}}, {{0, 1, 2}}},
       0,
       0,
       2,
       false},
      {"Master: a single may not pass its own joint",
       MyGameMode::Master,
       {{{0, 0, 18}, {0, 1, 20}, {0, 2, 20}}, {{0, 1, 2}}},
       0,
       0,
       4,
       false},
      {"Master: a joint with an odd value",
       MyGameMode::Master,
       {{{0, 0, 20}, {0, 1, 20}}, {{0, 0, 1}}},
       0,
       0,
       3,
       false},
      {"Master: a joint with an even value moves half",
       MyGameMode::Master,
       {{{0, 0, 20}, {0, 1, 20}}, {{0, 0, 1}}},
       0,
       0,
       4,
       true},
      {"Master: a joint may take another seat's joint, jumping a blockade",
       MyGameMode::Master,
       {{{0, 0, 14}, {0, 1, 14}, {2, 0, 15, true}, {2, 1, 15, true}, {1, 0, 16, true}, {1, 1, 16, true}},
        {{0, 0, 1}, {2, 0, 1}, {1, 0, 1}}},
       0,
       1,
       4,
       true},
      {"Master: a joint may take the joint in front of it",
       MyGameMode::Master,
       {{{0, 0, 14}, {0, 1, 14}, {2, 0, 15, true}, {2, 1, 15, true}}, {{0, 0, 1}, {2, 0, 1}}},
       0,
       0,
       2,
       true},
      {"Master: a joint may not land on its own seat's joint",
       MyGameMode::Master,
       {{{0, 0, 14}, {0, 1, 14}, {0, 2, 16}, {0, 3, 16}}, {{0, 0, 1}, {0, 2, 3}}},
       0,
       0,
       4,
       false},
      {"Master: a joint may land on a single of another seat",
       MyGameMode::Master,
       {{{0, 0, 14}, {0, 1, 14}, {1, 0, 16, true}}, {{0, 0, 1}}},
       0,
       0,
       4,
       true},
      {"Master: a joint may not pass another seat's joint",
       MyGameMode::Master,
       {{{0, 0, 14}, {0, 1, 14}, {1, 0, 15, true}, {1, 1, 15, true}}, {{0, 0, 1}, {1, 0, 1}}},
       0,
       0,
       6,
       false},
      {"Master: a joint before a capture may not enter the home column",
       MyGameMode::Master,
       {{{0, 0, 48}, {0, 1, 48}}, {{0, 0, 1}}},
       0,
       0,
       6,
       false},
      {"Master: a joint before a capture to the last entry before home",
       MyGameMode::Master,
       {{{0, 0, 48}, {0, 1, 48}}, {{0, 0, 1}}},
       0,
       0,
       4,
       true},
      {"Classic: a pair of one seat is no blockade to pass",
       MyGameMode::Classic,
       {{{0, 0, 14}, {1, 0, 16, true}, {1, 1, 16, true}}},
       0,
       0,
       3,
       true},
      {"Classic: a pair of one seat is no blockade to land on",
       MyGameMode::Classic,
       {{{0, 0, 14}, {1, 0, 16, true}, {1, 1, 16, true}}},
       0,
       0,
       2,
       true},
      {"Quick: two pawns of one seat make no joint to stop others",
       MyGameMode::Quick,
       {{{1, 0, 21}, {0, 0, 35, true}, {0, 1, 35, true}}},
       1,
       0,
       1,
       true},
  };
  return rows;
}

void PrintTo(const LegalRow& row, std::ostream* out) { *out << row.name; }

class LegalMoves : public ::testing::TestWithParam<LegalRow> {};

TEST_P(LegalMoves, FollowTheRuleBook) {
  const LegalRow& row = GetParam();
  BoardFixture board({.mode = row.mode});
  rules_test::setUp(board, row.position);
  board.setTurn(row.seat);
  rules::LudoPawnController& pawn = board.pawn(row.seat, row.pawn);
  EXPECT_EQ(pawn.CheckIfCanMove(row.die), row.legal);
  EXPECT_EQ(pawn.highlight->activeSelf(), row.legal)
      << "a legal pawn highlights itself, others stay as they are";
  EXPECT_EQ(pawn.button->interactable, row.legal);
}

std::string rowName(const ::testing::TestParamInfo<LegalRow>& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Table, LegalMoves, ::testing::ValuesIn(legalRows()), rowName);

TEST(LegalMoves, AreNeverHighlightedForABotSeat) {
  BoardFixture board({.seats = {"alice", "bob_BOT", "carol", "dave"}});
  board.setTurn(1);
  rules::LudoPawnController& pawn = board.pawn(1, 0);
  EXPECT_TRUE(pawn.CheckIfCanMove(6));
  EXPECT_FALSE(pawn.highlight->activeSelf());
  EXPECT_FALSE(pawn.button->interactable);
}

TEST(LegalMoves, AnIllegalPawnKeepsAnEarlierHighlight) {
  BoardFixture board;
  rules::LudoPawnController& pawn = board.pawn(0, 0);
  pawn.Highlight(true);
  EXPECT_FALSE(pawn.CheckIfCanMove(3));
  EXPECT_TRUE(pawn.highlight->activeSelf());
}

}  // namespace
