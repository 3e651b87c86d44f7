// The match controller on several phones of one room, driven step by step:
// seat order and screen positions, prizes, the start gate, hand-overs, the
// turn clocks, leavers, and what the results window and the payout show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/ludo_sim_match.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/text.h"
#include "game/game_finish_window_controller.h"
#include "game/game_gui_controller.h"
#include "game/player_avatar_controller.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "rules/ludo_pawn_controller.h"
#include "match_steps.h"

namespace {

using app::SimMatch;

SimMatch::Options table(int seats, int humans, std::uint64_t seed = 21) {
  SimMatch::Options o;
  o.seed = seed;
  o.seats = seats;
  o.humans = humans;
  o.type = seats == 2 ? match::MyGameType::TwoPlayer : match::MyGameType::FourPlayer;
  o.scriptedPlayers = false;
  o.maxLatency = 0.1;
  return o;
}

std::string frameName(SimMatch& m, int human, int position) {
  engine::GameObject* name = m.device(human).findPath("GameScene/Players/Player" + std::to_string(position) + "/Name");
  return name->getComponent<engine::Text>()->text;
}

bool shown(SimMatch& m, int human, const std::string& path) {
  engine::GameObject* object = m.device(human).findPath(path);
  return object && object->activeInHierarchy();
}

int countLines(SimMatch& m, int human, const std::string& fragment) {
  const auto& lines = m.device(human).log().lines();
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const std::string& l) { return l.find(fragment) != std::string::npos; }));
}

// The phone whose player sits in seat `seat`.
int humanAt(SimMatch& m, int seat) {
  const std::string& id = m.gameManager(0).playerObjects[seat]->id;
  for (int h = 0; h < static_cast<int>(m.seats().size()); ++h)
    if (m.seats()[h].id == id) return h;
  return -1;
}

TEST(SeatsAndPositions, FourPlayersSortedByIdWithTheLocalPlayerAtPositionZeroOnEveryPhone) {
  SimMatch m(table(4, 4));
  m.setUp();
  std::vector<std::string> ids;
  for (const auto& seat : m.seats()) ids.push_back(seat.id);
  std::sort(ids.begin(), ids.end());
  for (int h = 0; h < 4; ++h) {
    engine::DeviceScope scope(m.device(h));
    const auto& seats = m.gameManager(h).playerObjects;
    ASSERT_EQ(seats.size(), 4u);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(seats[s]->id, ids[s]) << "seat " << s << " on phone " << h;
    const int mine = m.gameManager(h).myPlayerIndex;
    EXPECT_EQ(seats[mine]->id, m.seats()[h].id);
    // On the phone of seat 3 (D) the positions show D, A, B, C; on seat 1's (B) B, C, D, A.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(frameName(m, h, k), seats[(mine + k) % 4]->name) << "phone " << h;
    EXPECT_EQ(m.controller(h).firstPlacePrize, 1500);
    EXPECT_EQ(m.controller(h).secondPlacePrize, 500);
    EXPECT_TRUE(shown(m, h, "GameScene/SecondPrize"));
  }
}

// The side layout puts the opponent beside the local player: at position 1
// on seat 0's phone, at position 3 on seat 1's, so that both phones keep the
// seats in the same order around the board.
class TwoPlayers : public testing::TestWithParam<bool> {};

TEST_P(TwoPlayers, TheOpponentSitsOnTheDiagonalOrBesideAndTheOtherPositionsShowNothing) {
  const bool diagonal = GetParam();
  SimMatch::Options o = table(2, 2);
  o.secondPlayerOnDiagonal = diagonal;
  SimMatch m(o);
  m.setUp();
  for (int h = 0; h < 2; ++h) {
    const game::GameGUIController& gui = m.controller(h);
    const int mine = m.gameManager(h).myPlayerIndex;
    const int expected = diagonal ? 2 : mine == 0 ? 1 : 3;
    EXPECT_EQ(gui.screenPositions()[1 - mine], expected);
    EXPECT_EQ(frameName(m, h, expected), m.seats()[1 - h].name);
    for (int p = 1; p < 4; ++p) {
      if (p == expected) continue;
      EXPECT_FALSE(shown(m, h, "GameScene/Players/Player" + std::to_string(p)));
      EXPECT_FALSE(shown(m, h, "GameScene/Board/Dice" + std::to_string(p)));
      for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(shown(m, h, "GameScene/Board/Pawns/Pawn" + std::to_string(p) + "_" + std::to_string(i)));
    }
    // Fee 500, two players: 1000 for the winner, no second badge, the first in its place.
    EXPECT_EQ(gui.firstPlacePrize, 1000);
    EXPECT_EQ(gui.secondPlacePrize, 0);
    EXPECT_FALSE(shown(m, h, "GameScene/SecondPrize"));
    EXPECT_EQ(gui.firstPrizeObject->rect().anchoredPosition, gui.SecondPrizeObject->rect().anchoredPosition);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TwoPlayers, testing::Bool());

// Three seats keep their order around the board too: the empty position is
// the one after the last seat, counted from the local player.
TEST(SeatsAndPositions, ThreePlayersSitInTheSameOrderAroundTheBoardOnEveryPhone) {
  SimMatch m(table(3, 3));
  m.setUp();
  for (int h = 0; h < 3; ++h) {
    const int mine = m.gameManager(h).myPlayerIndex;
    for (int s = 0; s < 3; ++s) EXPECT_EQ(m.controller(h).screenPositions()[s], (s - mine + 4) % 4) << "phone " << h;
    EXPECT_EQ(m.controller(h).firstPlacePrize, 1000);
    EXPECT_EQ(m.controller(h).secondPlacePrize, 500);
  }
}

TEST(StartGate, ThreeBotsOpenTheGateAtOnceAndAPrivateRoomOpensAtTwoReady) {
  SimMatch bots(table(4, 1));
  bots.setUp();
  EXPECT_TRUE(bots.controller(0).AllPlayersReady);
  EXPECT_EQ(bots.gameManager(0).readyPlayersCount, 4);
  EXPECT_LT(bots.world().now(), 15.0);

  SimMatch::Options o = table(4, 4);
  o.type = match::MyGameType::Private;
  SimMatch privateRoom(o);
  privateRoom.setUp();
  for (int h = 0; h < 4; ++h) {
    EXPECT_EQ(privateRoom.controller(h).requiredToStart, 2);
    EXPECT_TRUE(privateRoom.controller(h).AllPlayersReady);
  }
}

// Two friends of a private four-player room are ready while the other two
// phones are still seconds away: the first turn starts with one other
// player's ready report, and the late ones are counted when they come.
TEST(StartGate, APrivateFourPlayerRoomStartsAsSoonAsTwoPlayersAreReady) {
  SimMatch::Options o = table(4, 4);
  o.type = match::MyGameType::Private;
  o.latencies = {0.0, 0.0, 3.0, 3.0};
  SimMatch m(o);
  m.setUp();
  for (int h : {0, 1}) {
    const auto& lines = m.device(h).log().lines();
    const auto firstTurn = std::find(lines.begin(), lines.end(), "SET TURN CALLED");
    ASSERT_NE(firstTurn, lines.end()) << "phone " << h;
    const auto readyReports = std::count_if(lines.begin(), firstTurn, [](const std::string& l) {
      return l.rfind("Received event: 179 ", 0) == 0;
    });
    EXPECT_EQ(readyReports, 1) << "phone " << h;
    EXPECT_EQ(m.controller(h).requiredToStart, 2);
    EXPECT_EQ(m.gameManager(h).readyPlayersCount, 4) << "phone " << h;
  }
}

TEST(HandOver, OnlyTheSeatOnTurnHandsOverAndOnlyItsOwnPlayerMaySayItIsDone) {
  SimMatch m(table(3, 3));
  m.setUp();
  const int current = m.controller(0).currentPlayerIndex;
  const int onTurn = humanAt(m, current);
  const int bystander = (onTurn + 1) % 3;
  const int third = (onTurn + 2) % 3;
  // A bystander hands over the seat on turn, and then its own (not on turn).
  const int bystanderSeat = m.gameManager(bystander).myPlayerIndex;
  for (std::int32_t seat : {current, bystanderSeat}) {
    m.seats()[bystander].phone->rooms.raiseEvent(172, seat, {}, {});
    m.run(1.0);
    EXPECT_EQ(m.controller(onTurn).currentPlayerIndex, current);
    EXPECT_EQ(m.controller(third).currentPlayerIndex, current);
  }
  // The clock of the seat on turn runs out on its own phone: one hand-over,
  // which every phone follows; the other phones' clocks at 0 do nothing.
  m.run(21.0);
  EXPECT_EQ(countLines(m, onTurn, "Timer call finish turn"), 1);
  for (int h : {bystander, third}) EXPECT_EQ(countLines(m, h, "Timer call finish turn"), 0);
  const int next = m.controller(onTurn).currentPlayerIndex;
  EXPECT_NE(next, current);
  for (int h = 0; h < 3; ++h) EXPECT_EQ(m.controller(h).currentPlayerIndex, next) << "phone " << h;
  EXPECT_EQ(m.divergence(), "");
}

// The local clock runs out with a bot's seat next: that phone hands the turn
// to the bot once, and every phone plays the bot's scripted turn alike,
// whether the hand-over reaches the others at once or late.
class ClockToBot : public testing::TestWithParam<double> {};

TEST_P(ClockToBot, TheBotPlaysItsScriptedTurnOnceOnEveryPhoneAfterTheClockRanOut) {
  SimMatch m(table(4, 3));
  m.setUp();
  int bot = -1;
  for (int s = 0; s < 4; ++s)
    if (m.gameManager(0).playerObjects[s]->isBot) bot = s;
  ASSERT_GE(bot, 0);
  const int idle = humanAt(m, (bot + 3) % 4);
  const int next = (bot + 1) % 4;
  m.seats()[idle].phone->setLatency(GetParam());
  m.setPosition([&](rules::Board& board) { board.place({bot, 0}, 10); });
  match_steps::botsThrow(m, 3);
  // Nobody can move on a 2 from the yard: the turns pass until the idle player's.
  ASSERT_TRUE(match_steps::playUntil(
      m, [&] { return m.controller(idle).currentPlayerIndex == (bot + 3) % 4; }, [](int) { return 2; }));
  const auto botPlayedEverywhere = [&] {
    for (int h = 0; h < 3; ++h)
      if (m.controller(h).currentPlayerIndex != next || m.boardController(h).model().position({bot, 0}) != 13)
        return false;
    return true;
  };
  EXPECT_TRUE(m.runUntil(botPlayedEverywhere, 30.0));
  EXPECT_EQ(countLines(m, idle, "Timer call finish turn"), 1);
  for (int h = 0; h < 3; ++h) {
    EXPECT_EQ(m.boardController(h).botCounter, m.boardController(idle).botCounter) << "phone " << h;
    EXPECT_EQ(m.board(h), m.board(idle)) << "phone " << h;
  }
  EXPECT_EQ(m.divergence(), "");
}

INSTANTIATE_TEST_SUITE_P(HandOverLatency, ClockToBot, testing::Values(0.0, 0.3));

TEST(Leavers, APlayerLeavingInItsOwnTurnHandsTheTurnOnAndIsNeverPlaced) {
  SimMatch::Options o = table(3, 3);
  o.maxLatency = 0.2;
  SimMatch m(o);
  m.setUp();
  const int current = m.controller(0).currentPlayerIndex;
  const int leaver = humanAt(m, current);
  const std::string leaverId = m.seats()[leaver].id;
  m.leave(leaver);
  m.run(1.0);
  for (int h = 0; h < 3; ++h) {
    if (h == leaver) continue;
    engine::DeviceScope scope(m.device(h));
    game::GameGUIController& gui = m.controller(h);
    EXPECT_NE(gui.currentPlayerIndex, current) << "phone " << h;
    EXPECT_EQ(gui.ActivePlayersInRoom, 2);
    const auto& seat = *m.gameManager(h).playerObjects[current];
    const auto* frame = gui.avatarOf(seat);
    EXPECT_FALSE(frame->Active);
    EXPECT_FALSE(frame->finished);
    for (engine::GameObject* pawn : seat.pawns) EXPECT_EQ(pawn->getComponent<rules::LudoPawnController>()->currentPosition, -1);
  }
  EXPECT_GE(m.gameManager(leaver).readyPlayersCount, 1);
  m.setScriptedPlayers(true);
  const SimMatch::Result result = m.play();
  EXPECT_EQ(result.divergence, "");
  ASSERT_EQ(result.standings.size(), 2u);
  for (const auto& standing : result.standings) {
    EXPECT_EQ(std::count(standing.finishingOrder.begin(), standing.finishingOrder.end(), leaverId), 0);
    EXPECT_EQ(standing.finishingOrder.size(), 2u);
    EXPECT_EQ(standing.coinsAfter, standing.expectedCoins);
  }
}

TEST(Results, RowsInFinishingOrderWithTheLocalRowHighlightedAndNoWinCountedInPrivate) {
  SimMatch::Options o = table(2, 2, 8);
  o.type = match::MyGameType::Private;
  o.scriptedPlayers = true;
  SimMatch m(o);
  const SimMatch::Result result = m.play();
  ASSERT_EQ(result.divergence, "");
  ASSERT_TRUE(result.completed);
  for (int h = 0; h < 2; ++h) {
    engine::DeviceScope scope(m.device(h));
    game::GameGUIController& gui = m.controller(h);
    auto* window = gui.GameFinishWindow->getComponent<game::GameFinishWindowController>();
    ASSERT_TRUE(window->Window->activeSelf());
    for (int r = 0; r < 2; ++r) {
      EXPECT_TRUE(window->AvatarsMain[r]->activeSelf());
      EXPECT_EQ(window->Names[r]->getComponent<engine::Text>()->text, gui.playersFinished[r]->name);
      EXPECT_EQ(window->Backgrounds[r]->activeSelf(), gui.playersFinished[r]->id == m.seats()[h].id);
    }
    EXPECT_FALSE(window->AvatarsMain[2]->activeSelf());
    EXPECT_FALSE(window->PrizeMainObjects[1]->activeSelf());
    const auto& data = m.gameManager(h).myPlayerData;
    const bool won = gui.playersFinished[0]->id == m.seats()[h].id;
    EXPECT_EQ(data.GetCoins(), 100000 - 500 + (won ? 1000 : 0));
    EXPECT_EQ(data.GetTwoPlayerWins(), 0);
    EXPECT_EQ(data.GetTotalEarnings(), won ? 1000 : 0);
  }
}

}  // namespace
