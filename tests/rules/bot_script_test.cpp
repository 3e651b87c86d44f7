// The bot script: its text, reading it back, and how the board steps
// through it with the shared counter.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "lobby/play_fab_manager.h"
#include "match/game_manager.h"
#include "rules/board_fixture.h"
#include "rules/board_invariant.h"
#include "rules/game_dice_controller.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_pawn_controller.h"
#include "rules/turn_control_stand_in.h"

namespace {

using rules_test::BoardFixture;

// Each call adds another root object to the board's device, so a test that needs the same manager
// twice keeps the reference.
lobby::PlayFabManager& managerOn(BoardFixture& board) {
  return board.device().createRoot("PlayFabManager").addComponent<lobby::PlayFabManager>();
}

// Empty parts are kept, so "1,2;" split at the semicolon gives "1,2" and "", and text without the
// separator comes back as one part. The result therefore has at least one element.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

TEST(BotScript, HoldsAHundredDieValuesAndAHundredDelaysOfTheTurnTime) {
  for (std::uint64_t seed : {1u, 7u, 2024u}) {
    BoardFixture board({.seed = seed});
    const std::string script = managerOn(board).generateBotMoves();
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + script);
    // A hundred entries need 99 commas, and there are two lists: 99 + 99 = 198.
    EXPECT_EQ(std::count(script.begin(), script.end(), ','), 198);
    EXPECT_EQ(std::count(script.begin(), script.end(), ';'), 1);
    EXPECT_EQ(script.find(' '), std::string::npos);
    const auto halves = split(script, ';');
    const auto values = split(halves[0], ',');
    const auto delays = split(halves[1], ',');
    ASSERT_EQ(values.size(), 100u);
    ASSERT_EQ(delays.size(), 100u);
    for (const auto& v : values) {
      // One character is enough for a die value, which allows the range check below to compare
      // characters. Stopping here also keeps v[0] from being read on an empty entry.
      ASSERT_EQ(v.size(), 1u) << v;
      EXPECT_GE(v[0], '1');
      EXPECT_LE(v[0], '6');
    }
    for (const auto& d : delays) {
      const double seconds = std::stod(d);
      EXPECT_GE(seconds, 2.0) << d;
      EXPECT_LE(seconds, 2.5) << d;
    }
  }
}

TEST(BotScript, ReadsBackExactlyWhatWasWritten) {
  BoardFixture board;
  auto& manager = managerOn(board);
  const std::string script = manager.generateBotMoves();
  // extractBotMoves returns an error or nothing, so nullopt is success; the numbers themselves
  // land in the game manager's two lists.
  EXPECT_EQ(manager.extractBotMoves(script), std::nullopt);
  const auto& gm = board.gm();
  ASSERT_EQ(gm.botDiceValues.size(), 100u);
  ASSERT_EQ(gm.botDelays.size(), 100u);
  const auto halves = split(script, ';');
  const auto values = split(halves[0], ',');
  const auto delays = split(halves[1], ',');
  for (std::size_t i = 0; i < 100; ++i) {
    EXPECT_EQ(gm.botDiceValues[i], std::stoi(values[i]));
    EXPECT_DOUBLE_EQ(gm.botDelays[i], std::stod(delays[i]));
  }
}

struct ReadRow {
  const char* name;
  const char* text;
  std::vector<int> values;
  std::vector<double> delays;
  bool error;
};

void PrintTo(const ReadRow& row, std::ostream* out) { *out << row.name; }

class BotScriptReading : public ::testing::TestWithParam<ReadRow> {};

TEST_P(BotScriptReading, ReplacesBothListsAndNeverRepairs) {
  const ReadRow& row = GetParam();
  BoardFixture board;
  // The lists start with values that no row contains, so a reader that appended to them, or left
  // them alone after an error, would be caught.
  board.gm().botDiceValues = {9, 9};
  board.gm().botDelays = {9.0};
  EXPECT_EQ(managerOn(board).extractBotMoves(row.text).has_value(), row.error);
  EXPECT_EQ(board.gm().botDiceValues, row.values);
  EXPECT_EQ(board.gm().botDelays, row.delays);
}

// One bad entry empties both lists, even the half that was read correctly, as in "1,2;2.0,abc".
// Numbers are not checked against the die: 7 and 0 are kept. A decimal comma cannot be told from a
// separator, so "2,5" becomes the delays 2 and 5.
INSTANTIATE_TEST_SUITE_P(
    Table, BotScriptReading,
    ::testing::Values(ReadRow{"short_script", "1,2,3;2.5,2.25", {1, 2, 3}, {2.5, 2.25}, false},
                      ReadRow{"values_out_of_range_are_kept", "7,0;1", {7, 0}, {1.0}, false},
                      ReadRow{"empty", "", {}, {}, true}, ReadRow{"no_separator", "1,2,3", {}, {}, true},
                      ReadRow{"only_the_separator", ";", {}, {}, true},
                      ReadRow{"no_delays", "1,2;", {}, {}, true},
                      ReadRow{"a_letter_among_values", "1,x;2.0", {}, {}, true},
                      ReadRow{"a_fraction_among_values", "1,2.5;2.0", {}, {}, true},
                      ReadRow{"a_word_among_delays", "1,2;2.0,abc", {}, {}, true},
                      ReadRow{"an_empty_entry", "1,,2;2.0", {}, {}, true},
                      ReadRow{"a_trailing_comma", "1,2;2.0,", {}, {}, true},
                      ReadRow{"a_second_separator", "1;2;3", {}, {}, true},
                      ReadRow{"a_decimal_comma_reads_as_two_entries", "1;2,5", {1}, {2.0, 5.0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The counter, as in the example: from botCounter = c, a throw with a real
// choice waits delay c+1, throws die value c+2, waits delay c+2 before the
// move and leaves the counter at c+2; with one legal pawn it leaves c+1.
class BotCounter : public ::testing::Test {
 protected:
  BotCounter() : board({.seats = {"alice", "bob_BOT", "carol", "dave"}}) {
    auto& gm = board.gm();
    for (int i = 0; i < 100; ++i) {
      // Values run 1 to 5 and repeat, so no throw earns a second one and the counter moves for a
      // single throw.
      gm.botDiceValues.push_back(i % 5 + 1);  // never a six
      // Each delay is a millisecond longer than the one before, so the time measured shows which
      // entry was used: entry 6 is 2.006 seconds, entry 7 is 2.007.
      gm.botDelays.push_back(2.0 + i / 1000.0);
    }
    board.setTurn(1);
  }
  bool dieRolling() { return board.die(1).diceAnim->getComponent<engine::Animator>()->isPlaying(); }

  BoardFixture board;
};

TEST_F(BotCounter, ARealChoiceUsesTwoDelaysAndOneDieValue) {
  // Die value entry 7 is 7 % 5 + 1 = 3, which both pawns can use, so the bot has a real choice.
  board.place(1, 0, 10);
  board.place(1, 1, 20);
  board.board().botCounter = 5;
  const double start = board.device().time();
  board.board().BotTurn(true);
  // The counter moves on as soon as the turn begins, before the first wait.
  EXPECT_EQ(board.board().botCounter, 6);
  ASSERT_TRUE(board.device().runUntil([&] { return dieRolling(); }, 5.0));
  EXPECT_NEAR(board.device().time() - start, board.gm().botDelays[6], 1e-9)
      << "the throw waits delay entry 6";
  EXPECT_EQ(board.die(1).steps, board.gm().botDiceValues[7]) << "and throws die value entry 7";
  ASSERT_TRUE(board.device().runUntil([&] { return !dieRolling(); }, 5.0));
  // The second wait is measured from the moment the die stops, not from the start of the turn.
  const double shown = board.device().time();
  ASSERT_TRUE(board.device().runUntil([&] { return board.anyPawnMoving(); }, 5.0));
  EXPECT_NEAR(board.device().time() - shown, board.gm().botDelays[7], 1e-9) << "the move waits delay entry 7";
  EXPECT_EQ(board.board().botCounter, 7);
}

TEST_F(BotCounter, OneLegalPawnUsesOneDelayAndOneDieValue) {
  // The die value is again 3, which cannot bring a pawn out of the yard, so this is the one legal
  // pawn and there is no second wait.
  board.place(1, 0, 10);
  board.board().botCounter = 5;
  board.board().BotTurn(true);
  ASSERT_TRUE(board.device().runUntil([&] { return dieRolling(); }, 5.0));
  ASSERT_TRUE(board.device().runUntil([&] { return !dieRolling(); }, 5.0));
  EXPECT_TRUE(board.anyPawnMoving()) << "moved at once";
  // The value came from entry 7, but the counter stays at 6: it follows the delays used, not the
  // values.
  EXPECT_EQ(board.board().botCounter, 6);
  board.run(1.0);
  EXPECT_EQ(board.pawn(1, 0).currentPosition, 10 + board.gm().botDiceValues[7]);
}

TEST_F(BotCounter, StartsAgainFromTheFirstEntriesAfterAHundred) {
  // The turn raises 98 to 99, the last delay entry, and the die value after it wraps round to
  // entry 0.
  board.board().botCounter = 98;
  const double start = board.device().time();
  board.board().BotTurn(true);
  ASSERT_TRUE(board.device().runUntil([&] { return dieRolling(); }, 5.0));
  EXPECT_NEAR(board.device().time() - start, board.gm().botDelays[99], 1e-9);
  EXPECT_EQ(board.die(1).steps, board.gm().botDiceValues[0]) << "die value entry (99 + 1) mod 100";
}

TEST(BotTurns, ThreeSixesEndTheBotsTurnWithoutAThirdMove) {
  BoardFixture board({.seats = {"alice", "bob_BOT", "carol", "dave"}});
  board.gm().botDiceValues = std::vector<int>(100, 6);
  board.gm().botDelays = std::vector<double>(100, 2.0);
  board.setTurn(1);
  board.board().BotTurn(true);
  board.run(30.0);
  EXPECT_EQ(board.turns().count("SendFinishTurn"), 1);
  EXPECT_EQ(board.board().SixStepsCount, 3);
  EXPECT_EQ(board.pawn(1, 0).currentPosition, 0) << "first six: the first pawn enters";
  // With pawn 0 on the start square the second six is a choice between walking it to entry 6 and
  // bringing out another pawn.
  EXPECT_EQ(board.pawn(1, 1).currentPosition, 0) << "second six: entering beats leaving the start square";
  EXPECT_EQ(board.pawn(1, 2).currentPosition, -1) << "third six: no move";
  EXPECT_BOARD_OK(board.scene());
  board.board().BotTurn(true);
  EXPECT_EQ(board.board().SixStepsCount, 0) << "the next turn counts sixes from 0";
}

TEST(BotTurns, WithoutAScriptNothingIsThrown) {
  BoardFixture board({.seats = {"alice", "bob_BOT", "carol", "dave"}});
  board.setTurn(1);
  board.board().BotTurn(true);
  board.run(5.0);
  EXPECT_EQ(board.board().botCounter, 0);
  EXPECT_TRUE(board.device().log().contains("Bot turn without a bot script"));
}

TEST(BotTurns, AValueListShorterThanTheDelaysIsNotReadBeyondItsEnd) {
  BoardFixture board({.seats = {"alice", "bob_BOT", "carol", "dave"}});
  board.gm().botDiceValues = {3};
  // The turn waits delay entry 1, which exists, and then asks for die value 2, which a list of one
  // does not have. The lookup is refused and logged.
  board.gm().botDelays = {2.0, 2.0, 2.0};
  board.setTurn(1);
  board.board().BotTurn(true);
  board.run(5.0);
  EXPECT_TRUE(board.device().log().contains("Bot script has no die value 2"));
}

}  // namespace
