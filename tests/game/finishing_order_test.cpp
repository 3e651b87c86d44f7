// Finishing orders on every phone of a match: who is placed when, what the
// local player is paid for its place, and a phone that lags behind the
// others placing the seats in the same order as they do. Every phone's board
// is compared after every move.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/text.h"
#include "game/game_finish_window_controller.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "match_steps.h"

namespace {

using namespace match_steps;

constexpr int kFee = 500;
constexpr int kCoins = 100000;

// One human and three bots, every seat one pawn short of home: the seat
// `steps` short is placed `steps`-th, since every die shows 1 and every seat
// takes its n-th turn before any takes its (n + 1)-th.
struct OneHumanRow {
  const char* name;
  int humanPlace;
};

void PrintTo(const OneHumanRow& row, std::ostream* out) { *out << row.name; }

class OneHumanAndThreeBots : public testing::TestWithParam<OneHumanRow> {};

TEST_P(OneHumanAndThreeBots, SeatsArePlacedAsTheyComeHomeAndTheHumanIsPaidForItsPlace) {
  const int place = GetParam().humanPlace;
  SimMatch m(table(4, 1));
  m.setUp();
  const int me = seatOf(m, 0);
  std::vector<std::string> expected(4);
  m.setPosition([&](rules::Board& board) {
    int botSteps = 1;
    for (int s = 0; s < 4; ++s) {
      if (botSteps == place) ++botSteps;
      const int steps = s == me ? place : botSteps++;
      almostHome(board, s, steps);
      expected[steps - 1] = m.gameManager(0).playerObjects[s]->id;
    }
  });
  botsThrow(m, 1);
  game::GameGUIController& gui = m.controller(0);
  bool tipWhileBotsPlayed = false;
  ASSERT_TRUE(playUntil(
      m,
      [&] {
        tipWhileBotsPlayed |= gui.iFinished && !gui.FinishWindowActive && gui.TIPButtonObject->activeSelf();
        return gui.FinishWindowActive;
      },
      [](int) { return 1; }));
  EXPECT_EQ(placesOn(m, 0), expected);
  // Finished before the last two bots, the human watches them play on with the tip button shown.
  EXPECT_EQ(tipWhileBotsPlayed, place <= 2);
  const int prize = place == 1 ? 3 * kFee : place == 2 ? kFee : 0;
  const auto& data = m.gameManager(0).myPlayerData;
  EXPECT_EQ(data.GetCoins(), kCoins - kFee + prize);
  EXPECT_EQ(data.GetTotalEarnings(), prize);
  EXPECT_EQ(data.GetFourPlayerWins(), place == 1 ? 1 : 0);
  EXPECT_EQ(m.divergence(), "");
}

INSTANTIATE_TEST_SUITE_P(Places, OneHumanAndThreeBots,
                         testing::Values(OneHumanRow{"First", 1}, OneHumanRow{"Second", 2}, OneHumanRow{"Third", 3},
                                         OneHumanRow{"Last", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// The winner presses leave on the match screen while two bots still play: the
// results show it first and highlighted, then the two still playing without
// place markers, and no second prize (nobody has earned it yet).
TEST(ResultsWhileOthersPlay, TheWinnerIsFirstAndTheSeatsStillPlayingFollowWithoutPlaces) {
  SimMatch m(table(3, 1));
  m.setUp();
  const int me = seatOf(m, 0);
  m.setPosition([&](rules::Board& board) { almostHome(board, me, 1); });
  botsThrow(m, 1);
  game::GameGUIController& gui = m.controller(0);
  ASSERT_TRUE(playUntil(m, [&] { return gui.iFinished; }, [](int) { return 1; }));
  EXPECT_FALSE(gui.FinishWindowActive);
  EXPECT_TRUE(gui.TIPButtonObject->activeSelf());
  {
    engine::DeviceScope scope(m.device(0));
    gui.LeaveGame(false);
  }
  auto* window = gui.GameFinishWindow->getComponent<game::GameFinishWindowController>();
  ASSERT_TRUE(window->Window->activeSelf());
  const auto& seats = m.gameManager(0).playerObjects;
  const std::vector<std::string> rows = {seats[me]->name, seats[(me + 1) % 3]->name, seats[(me + 2) % 3]->name};
  for (int r = 0; r < 3; ++r) {
    EXPECT_TRUE(window->AvatarsMain[r]->activeSelf()) << "row " << r;
    EXPECT_EQ(window->Names[r]->getComponent<engine::Text>()->text, rows[r]) << "row " << r;
    EXPECT_EQ(window->Backgrounds[r]->activeSelf(), r == 0) << "row " << r;
    EXPECT_EQ(window->placeIndicators[r]->activeSelf(), r == 0) << "row " << r;
  }
  EXPECT_FALSE(window->AvatarsMain[3]->activeSelf());
  EXPECT_TRUE(window->PrizeMainObjects[0]->activeSelf());
  EXPECT_FALSE(window->PrizeMainObjects[1]->activeSelf());
  EXPECT_EQ(m.divergence(), "");
}

// Two humans: the first home waits for the other's phone, which places its
// own player second as the last one playing and shows the results; its
// finish then ends the match on the winner's phone too.
TEST(TwoHumans, TheWinnerWaitsUntilTheRunnerUpsPhonePlacesItsPlayerSecond) {
  SimMatch::Options o = table(2, 2);
  o.maxLatency = 0.3;
  SimMatch m(o);
  m.setUp();
  const int winner = humanAt(m, m.controller(0).currentPlayerIndex);
  const int other = 1 - winner;
  m.setPosition([&](rules::Board& board) {
    almostHome(board, seatOf(m, winner), 1);
    board.place({seatOf(m, other), 0}, 10);
  });
  bool waited = false;
  ASSERT_TRUE(playUntil(
      m,
      [&] {
        const game::GameGUIController& w = m.controller(winner);
        waited |= w.iFinished && !w.FinishWindowActive;
        return w.FinishWindowActive && m.controller(other).FinishWindowActive;
      },
      [](int) { return 1; }));
  EXPECT_TRUE(waited);
  const std::vector<std::string> order = {m.seats()[winner].id, m.seats()[other].id};
  for (int h : {winner, other}) EXPECT_EQ(placesOn(m, h), order) << "phone " << h;
  EXPECT_EQ(m.gameManager(winner).myPlayerData.GetCoins(), kCoins + kFee);
  EXPECT_EQ(m.gameManager(winner).myPlayerData.GetTwoPlayerWins(), 1);
  EXPECT_EQ(m.gameManager(other).myPlayerData.GetCoins(), kCoins - kFee);
  EXPECT_EQ(m.divergence(), "");
}

// Humans A and B and a bot: A comes home first; then the bot's last move
// leaves B the last one playing, and B's phone places B. A's phone started
// the bot's turn later (it heard B's hand-over after A's own latency) and
// now hears B's finish sooner, when A's latency drops: the finish may
// arrive while the bot's last move still walks there, or before it starts.
// A's phone places the bot before B all the same.
struct LagRow {
  const char* name;
  double latencyBefore;  // A's, while the bot's turn starts
  double latencyAfter;   // A's, when B's finish travels
};

void PrintTo(const LagRow& row, std::ostream* out) { *out << row.name; }

class LaggingPhone : public testing::TestWithParam<LagRow> {};

TEST_P(LaggingPhone, PlacesThePlayerWhoWasLastOnItsOwnPhoneAfterTheBotThatCameHomeBeforeIt) {
  const LagRow& row = GetParam();
  SimMatch::Options o = table(3, 2);
  o.latencies = {row.latencyBefore, 0.0};
  SimMatch m(o);
  m.setUp();
  const int a = 0;
  const int b = 1;
  const int bot = 2;
  // The bot needs two throws of 3, so A is home before it whoever starts.
  m.setPosition([&](rules::Board& board) {
    almostHome(board, seatOf(m, a), 1);
    board.place({seatOf(m, b), 0}, 10);
    almostHome(board, bot, 6);
  });
  botsThrow(m, 3);
  // 0: before the bot's first move; 1: another seat's turn after it; 2: the bot's second turn began on A.
  int stage = 0;
  ASSERT_TRUE(playUntil(
      m,
      [&] {
        const bool botOnTurn = m.controller(a).currentPlayerIndex == bot;
        if (stage == 0 && !botOnTurn && m.boardController(a).model().position({bot, 0}) == 53) stage = 1;
        if (stage == 1 && botOnTurn) {
          m.seats()[a].phone->setLatency(row.latencyAfter);
          stage = 2;
        }
        return m.controller(a).FinishWindowActive && m.controller(b).FinishWindowActive;
      },
      [&](int h) { return h == a ? 1 : 2; }));
  EXPECT_EQ(stage, 2);
  const std::vector<std::string> order = {m.seats()[a].id, m.gameManager(a).playerObjects[bot]->id, m.seats()[b].id};
  for (int h : {a, b}) EXPECT_EQ(placesOn(m, h), order) << "phone " << h;
  EXPECT_EQ(m.divergence(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Lags, LaggingPhone,
    testing::Values(LagRow{"SteadyLatency", 0.5, 0.5}, LagRow{"FinishArrivesWhileTheBotWalks", 0.5, 0.3},
                    LagRow{"FinishArrivesBeforeTheBotMoves", 0.5, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
