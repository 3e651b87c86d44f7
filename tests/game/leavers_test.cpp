// Players leaving a running match, heard by the other phones whatever their
// animations are doing: a leaver's last move keeps what it did, a finished
// leaver keeps its place. Every phone's board is compared after every move.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "game/player_avatar_controller.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "match_steps.h"

namespace {

using namespace match_steps;

constexpr int kThrow = 2;

// Route entries from which seat `mover`'s pawn lands on seat `victim`'s with
// a throw of kThrow, on a square where it captures.
struct Capture {
  int from = -1;
  int victimAt = -1;
};

Capture findCapture(const rules::Board& board, int mover, int victim) {
  for (int from = 1; from + kThrow < board.finishEntry(mover) - 6; ++from) {
    const int square = board.routeSquare(mover, from + kThrow);
    if (board.isSafe(square)) continue;
    for (int at = 1; at < board.finishEntry(victim) - 6; ++at)
      if (board.routeSquare(victim, at) == square) return {from, at};
  }
  return {};
}

// The leaver's throw captures; the other phones hear its move and, `delay`
// seconds after its pawn set off on the leaver's own phone, its leave: while
// the move still walks there, or after it arrived and the capture earned
// another throw.
struct LeaveRow {
  const char* name;
  double delay;
};

void PrintTo(const LeaveRow& row, std::ostream* out) { *out << row.name; }

class LeaveAfterACapture : public testing::TestWithParam<LeaveRow> {};

TEST_P(LeaveAfterACapture, EveryPhoneKeepsTheCaptureOfTheLeaversLastMove) {
  SimMatch::Options o = table(3, 3);
  o.latencies = {0.3, 0.3, 0.3};
  SimMatch m(o);
  m.setUp();
  const int moverSeat = m.controller(0).currentPlayerIndex;
  const int leaver = humanAt(m, moverSeat);
  const int victimSeat = (moverSeat + 1) % 3;
  const Capture capture = findCapture(m.boardController(0).model(), moverSeat, victimSeat);
  ASSERT_GE(capture.from, 0);
  m.setPosition([&](rules::Board& board) {
    ASSERT_EQ(findCapture(board, moverSeat, victimSeat).from, capture.from);
    board.place({moverSeat, 0}, capture.from);
    board.place({victimSeat, 0}, capture.victimAt);
  });
  throwDie(m, leaver, kThrow);
  auto* pawn = m.gameManager(leaver).playerObjects[moverSeat]->pawns[0]->getComponent<rules::LudoPawnController>();
  ASSERT_TRUE(m.runUntil([&] { return pawn->isMoving(); }, 5.0));
  m.run(GetParam().delay);
  m.leave(leaver);
  m.run(3.0);
  EXPECT_EQ(m.divergence(), "");
  for (int h = 0; h < 3; ++h) {
    if (h == leaver) continue;
    rules::Board& board = m.boardController(h).model();
    EXPECT_EQ(board.position({victimSeat, 0}), -1) << "phone " << h;
    for (int p = 0; p < rules::kPawnsPerSeat; ++p) EXPECT_EQ(board.position({moverSeat, p}), -1) << "phone " << h;
    EXPECT_EQ(m.board(h), m.modelBoard(h)) << "phone " << h;
    EXPECT_EQ(m.controller(h).currentPlayerIndex, victimSeat) << "phone " << h;
    EXPECT_EQ(m.controller(h).ActivePlayersInRoom, 2) << "phone " << h;
  }
}

INSTANTIATE_TEST_SUITE_P(Moments, LeaveAfterACapture,
                         testing::Values(LeaveRow{"AsThePawnSetsOff", 0.0}, LeaveRow{"WhileItWalks", 0.15},
                                         LeaveRow{"OfferedTheCapturesThrow", 1.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// A finished player who leaves keeps its place and counts out of nothing
// again; its pawns stay home and its frame keeps its finished look.
TEST(Leavers, AFinishedPlayerWhoLeavesKeepsItsPlaceAndThePlayersStillPlayingCountStays) {
  SimMatch m(table(4, 2));
  m.setUp();
  const int winner = 0;
  const int other = 1;
  const int winnerSeat = seatOf(m, winner);
  m.setPosition([&](rules::Board& board) {
    almostHome(board, winnerSeat, 1);
    board.place({seatOf(m, other), 0}, 10);
    almostHome(board, 2, 2);
    almostHome(board, 3, 3);
  });
  botsThrow(m, 1);
  ASSERT_TRUE(playUntil(m, [&] { return m.controller(other).playersFinished.size() == 1; },
                        [&](int h) { return h == winner ? 1 : kThrow; }));
  game::GameGUIController& gui = m.controller(other);
  ASSERT_EQ(gui.ActivePlayersInRoom, 3);
  // The winner's hand-over is honoured although its seat has finished.
  m.run(1.0);
  EXPECT_EQ(gui.currentPlayerIndex, (winnerSeat + 1) % 4);
  m.leave(winner);
  m.run(2.0);
  EXPECT_EQ(gui.ActivePlayersInRoom, 3);
  ASSERT_EQ(placesOn(m, other), std::vector<std::string>{m.seats()[winner].id});
  const match::PlayerObject& left = *m.gameManager(other).playerObjects[winnerSeat];
  const game::PlayerAvatarController* frame = gui.avatarOf(left);
  EXPECT_TRUE(frame->finished);
  EXPECT_FALSE(frame->leftRoomObject->activeSelf());
  EXPECT_EQ(m.boardController(other).model().finishedPawns(winnerSeat), rules::kPawnsPerSeat);
  // The bots come home second and third; the player left last is placed fourth.
  ASSERT_TRUE(playUntil(m, [&] { return gui.FinishWindowActive; }, [](int) { return kThrow; }));
  const auto& seats = m.gameManager(other).playerObjects;
  EXPECT_EQ(placesOn(m, other), (std::vector<std::string>{m.seats()[winner].id, seats[2]->id, seats[3]->id,
                                                          m.seats()[other].id}));
  EXPECT_EQ(m.divergence(), "");
}

}  // namespace
