// Carrying out a move: the timing of the hops on virtual time, the layout
// of shared squares, going home, and moves replayed from other devices.
// Every case ends with the board invariant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio_source.h"
#include "engine/game_object.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "rules/board_fixture.h"
#include "rules/board_invariant.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_path_object_controller.h"
#include "rules/ludo_pawn_controller.h"
#include "rules/turn_control_stand_in.h"

namespace {

using match::MyGameMode;
using rules::LudoPawnController;
using rules_test::BoardFixture;

using rules_test::kPawnMove;

// Timing on virtual time

TEST(MoveTiming, FourSquaresHopEvery013SecondsAndArriveAt052) {
  BoardFixture board;
  board.place(0, 0, 10);
  LudoPawnController& pawn = board.pawn(0, 0);
  // Kept from before the move, since the pawn is enlarged while it walks and must return to
  // exactly this scale.
  const engine::Vec3 normal = pawn.initScale;
  board.board().steps = 4;
  pawn.MakeMove();
  EXPECT_EQ(pawn.currentPosition, 14) << "the destination is reached when the move starts";
  // square() already means the destination, entry 14, because currentPosition changes at the
  // start. The pawn joins that square's list only on landing.
  EXPECT_EQ(pawn.square()->pawns.size(), 0u) << "listed nowhere while moving";
  // The pawn grows by a fifth in the plane of the board; its depth scale is left alone.
  EXPECT_NEAR(pawn.gameObject().rect().scale.x, normal.x * 1.2, 1e-9);
  EXPECT_NEAR(pawn.gameObject().rect().scale.z, normal.z, 1e-9);

  board.run(0.13);
  EXPECT_LT(engine::distance(pawn.gameObject().rect().anchoredPosition, pawn.path[11]->position()), 1e-3)
      << "one square per 0.13 s";
  // 0.39 s in total, three hops from entry 10, so the pawn is at 13 with one hop to go.
  board.run(0.26);
  EXPECT_LT(engine::distance(pawn.gameObject().rect().anchoredPosition, pawn.path[13]->position()), 1e-3);
  // Four hops take 0.52 s. The clock is stopped at 0.515 s and then at 0.525 s, so the landing is
  // pinned to within 5 ms on either side.
  board.run(0.125);
  EXPECT_TRUE(pawn.isMoving()) << "not arrived at 0.515 s";
  board.run(0.01);
  EXPECT_FALSE(pawn.isMoving()) << "arrived by 0.525 s";
  EXPECT_EQ(pawn.square()->pawns, std::vector<LudoPawnController*>{&pawn});
  EXPECT_EQ(pawn.gameObject().rect().scale, normal);
  EXPECT_EQ(pawn.sound[0]->playCount() + pawn.sound[1]->playCount(), 4) << "one step sound per square";
  // Four hops alternate between the two sources, so each plays twice.
  EXPECT_EQ(pawn.sound[0]->playCount(), 2) << "the step sounds play in turn";
  EXPECT_BOARD_OK(board.scene());
}

// A six from the yard is one trip to entry 0, not six hops. The checks at 0.245 s and 0.255 s
// bracket its 0.25 s.
TEST(MoveTiming, TheTripFromTheYardTakes025Seconds) {
  BoardFixture board;
  LudoPawnController& pawn = board.pawn(0, 2);
  board.board().steps = 6;
  pawn.MakeMove();
  board.run(0.245);
  EXPECT_TRUE(pawn.isMoving());
  board.run(0.01);
  EXPECT_FALSE(pawn.isMoving());
  EXPECT_EQ(pawn.currentPosition, 0);
  EXPECT_EQ(pawn.gameObject().rect().anchoredPosition, pawn.path[0]->position());
  EXPECT_BOARD_OK(board.scene());
}

TEST(MoveTiming, ACapturedPawnGoesHomeIn025SecondsWithItsSound) {
  BoardFixture board;
  board.place(0, 0, 12);
  // entryAt() gives the entry on seat 1's own path that lies on the square seat 0 counts as 15.
  // Seat 0's pawn goes from 12 with a 3 and lands on the same square.
  board.place(1, 3, board.entryAt(1, 15));
  LudoPawnController& victim = board.pawn(1, 3);
  board.board().steps = 3;
  board.pawn(0, 0).MakeMove();
  board.run(0.395);
  EXPECT_EQ(victim.killedPawnSound->playCount(), 1) << "captured on arrival, at 0.39 s";
  EXPECT_EQ(victim.currentPosition, -1);
  EXPECT_EQ(victim.square(), nullptr);
  // The victim leaves at 0.39 s and needs 0.25 s, so it is home at 0.64 s. The clock now reads
  // 0.635 s, and 0.645 s after the next step.
  board.run(0.24);
  EXPECT_TRUE(victim.isMoving());
  board.run(0.01);
  EXPECT_FALSE(victim.isMoving());
  EXPECT_EQ(victim.gameObject().rect().anchoredPosition, victim.initPosition);
  // Still one: reaching the yard must not play the capture sound a second time.
  EXPECT_EQ(victim.killedPawnSound->playCount(), 1);
  EXPECT_EQ(victim.sound[0]->playCount() + victim.sound[1]->playCount(), 0)
      << "no step sound on the way home";
  EXPECT_BOARD_OK(board.scene());
}

// The hops still waiting when a pawn is put at rest are dropped: the next
// move's hops alone walk it, at their own moments.
TEST(MoveTiming, APawnPutAtRestMidMoveWalksOnlyItsNextMove) {
  BoardFixture board;
  board.place(1, 0, 10);
  board.setTurn(1);
  LudoPawnController& pawn = board.pawn(1, 0);
  board.board().steps = 5;
  pawn.MakeMovePC();
  // One hop is finished at 0.13 s and the second is under way, which leaves later hops waiting.
  board.run(0.2);
  // Puts the pawn on its destination at once, at 15 and not on the square it was passing.
  pawn.showAtRest();
  EXPECT_EQ(pawn.currentPosition, 15);
  EXPECT_EQ(pawn.gameObject().rect().anchoredPosition, pawn.path[15]->position());

  board.board().steps = 2;
  pawn.MakeMovePC();
  board.run(0.13);
  EXPECT_LT(engine::distance(pawn.gameObject().rect().anchoredPosition, pawn.path[16]->position()), 1e-3);
  // 0.265 s after the second move began, just past its two hops of 0.13 s.
  board.run(0.135);
  EXPECT_FALSE(pawn.isMoving()) << "arrived 0.26 s after the second move started";
  // Runs on beyond the moment the first move would have landed, 0.65 s after its start, so a
  // leftover hop would pull the pawn away from 17 and be noticed.
  board.run(1.0);
  EXPECT_EQ(pawn.currentPosition, 17);
  EXPECT_EQ(pawn.gameObject().rect().anchoredPosition, pawn.path[17]->position());
  EXPECT_EQ(pawn.square()->pawns, std::vector<LudoPawnController*>{&pawn});
  // The first move had started two hops when it was cut short at 0.2 s, and the second move has
  // two.
  EXPECT_EQ(pawn.sound[0]->playCount() + pawn.sound[1]->playCount(), 4) << "two hops of each move";
  EXPECT_BOARD_OK(board.scene());
}

// Several pawns on one square

TEST(SharedSquares, FourPawnsSitFiveUnitsApartWithTheLocalPawnOnTop) {
  BoardFixture board;
  // The order of these placements matters: it is the order of arrival that the layout below is
  // derived from. Entry 21 is a star, so pawns of different seats can stay there together.
  board.place(1, 0, board.entryAt(1, 21));
  board.place(1, 1, board.entryAt(1, 21));
  board.place(2, 0, board.entryAt(2, 21));
  board.place(0, 0, 18);
  board.board().steps = 3;
  board.pawn(0, 0).MakeMove();
  board.run(1.0);
  const auto* square = board.pawn(0, 0).square();
  ASSERT_EQ(square->pawns.size(), 4u);
  const double x = square->position().x;
  // Other seats first in reverse arrival, the local pawn last.
  const std::vector<std::pair<LudoPawnController*, double>> expected = {{&board.pawn(2, 0), -7.5},
                                                                        {&board.pawn(1, 1), -2.5},
                                                                        {&board.pawn(1, 0), 2.5},
                                                                        {&board.pawn(0, 0), 7.5}};
  // Lower than any sibling index, so the first pawn passes the comparison.
  int lastSibling = -1;
  for (const auto& [pawn, offset] : expected) {
    // The row is centred on the square. Four pawns with gaps of 5 span 15, hence offsets from -7.5
    // to 7.5.
    EXPECT_NEAR(pawn->gameObject().rect().anchoredPosition.x, x + offset, 1e-9) << pawn->gameObject().name();
    EXPECT_EQ(pawn->gameObject().rect().anchoredPosition.y, square->position().y);
    // Crowded pawns shrink to 0.85 of their normal size; two on a square shrink only to 0.95, as
    // the next test shows.
    EXPECT_NEAR(pawn->gameObject().rect().scale.x, 0.85 * pawn->initScale.x, 1e-9);
    EXPECT_GT(pawn->gameObject().siblingIndex(), lastSibling) << "later pawns of the order are drawn on top";
    lastSibling = pawn->gameObject().siblingIndex();
  }
  EXPECT_BOARD_OK(board.scene());
}

TEST(SharedSquares, PawnsLeftBehindAreLaidOutAgain) {
  BoardFixture board;
  board.place(1, 0, board.entryAt(1, 21));
  board.place(0, 0, 18);
  board.board().steps = 3;
  board.pawn(0, 0).MakeMove();
  board.run(1.0);
  const auto* star = board.pawn(0, 0).square();
  // Two pawns sit 10 apart, 5 to each side of the centre, with the local pawn on the right.
  EXPECT_NEAR(board.pawn(1, 0).gameObject().rect().anchoredPosition.x, star->position().x - 5, 1e-9);
  EXPECT_NEAR(board.pawn(0, 0).gameObject().rect().anchoredPosition.x, star->position().x + 5, 1e-9);
  EXPECT_NEAR(board.pawn(0, 0).gameObject().rect().scale.x, 0.95 * board.pawn(0, 0).initScale.x, 1e-9);

  // The local pawn walks on from 21 to 23. Its leaving must lay the star out again, or the other
  // pawn would stay small and off centre.
  board.board().steps = 2;
  board.pawn(0, 0).MakeMove();
  board.run(1.0);
  EXPECT_EQ(board.pawn(1, 0).gameObject().rect().anchoredPosition, star->position())
      << "alone again: centred";
  EXPECT_NEAR(board.pawn(1, 0).gameObject().rect().scale.x, board.pawn(1, 0).initScale.x, 1e-9);
  EXPECT_BOARD_OK(board.scene());
}

// Pawn 1 is in the yard and not in the square's list. The call must leave the list as it is and
// not drop the pawn that stands there.
TEST(SharedSquares, RemovingAPawnThatIsNotThereChangesNothing) {
  BoardFixture board;
  board.place(0, 0, 5);
  auto* square = board.pawn(0, 0).square();
  square->RemovePawn(&board.pawn(0, 1));
  EXPECT_EQ(square->pawns, std::vector<LudoPawnController*>{&board.pawn(0, 0)});
}

// Leaving the board

TEST(GoingHome, APawnSentHomeDuringItsMoveEndsInTheYard) {
  BoardFixture board;
  board.place(1, 0, 10);
  board.setTurn(1);
  board.board().steps = 5;
  board.pawn(1, 0).MakeMovePC();
  // The move needs 0.65 s, so the pawn is sent home in its second hop.
  board.run(0.2);
  board.pawn(1, 0).GoToInitPosition();
  // Past the time the move would have landed. A hop or arrival left over from it would carry the
  // pawn back onto the board.
  board.run(1.5);
  EXPECT_EQ(board.pawn(1, 0).currentPosition, -1);
  EXPECT_EQ(board.pawn(1, 0).gameObject().rect().anchoredPosition, board.pawn(1, 0).initPosition);
  EXPECT_BOARD_OK(board.scene());
}

// The board took the capture when the move started; a mover sent home
// before it arrives still shows it, so the scene keeps showing the board.
TEST(GoingHome, AMoverSentHomeBeforeItsCaptureArrivesStillSendsTheCapturedPawnHome) {
  BoardFixture board;
  board.place(1, 0, 11);
  // Seat 1's entry 14, which is 11 plus 3, is the square seat 0 counts as 27. On seat 2's own path
  // that is entry 1, so this pawn is the one captured.
  board.place(2, 0, board.entryAt(2, 27));
  board.setTurn(1);
  board.board().steps = 3;
  board.pawn(1, 0).MakeMovePC();
  // Before the landing at 0.39 s, so the victim still stands on its square on the screen.
  board.run(0.2);
  EXPECT_EQ(board.pawn(2, 0).currentPosition, 1) << "not yet captured on the screen";
  board.pawn(1, 0).GoToInitPosition();
  board.run(1.0);
  EXPECT_EQ(board.pawn(1, 0).currentPosition, -1);
  EXPECT_EQ(board.pawn(2, 0).currentPosition, -1);
  // The capture counts for seat 1 although its own pawn was sent home, so its way into the home
  // stretch is open.
  EXPECT_TRUE(board.gm().playerObjects[1]->canEnterHome);
  EXPECT_BOARD_OK(board.scene());
}

// Only pawn 0 is told to go. The partner must follow, and both must lose the joint and show the
// single top again.
TEST(GoingHome, AJointSentHomeTakesBothPawns) {
  BoardFixture board({.mode = MyGameMode::Master});
  board.place(1, 0, 5);
  board.place(1, 1, 5);
  board.makeJoint(1, 0, 1);
  board.pawn(1, 0).GoToInitPosition();
  board.run(0.5);
  for (int i : {0, 1}) {
    EXPECT_EQ(board.pawn(1, i).currentPosition, -1);
    EXPECT_EQ(board.pawn(1, i).pawnInJoint, nullptr);
    EXPECT_TRUE(board.pawn(1, i).pawnTop->activeSelf());
  }
  EXPECT_BOARD_OK(board.scene());
}

// Replayed moves

TEST(ReplayedMoves, EndOnTheMoversDeviceOnly) {
  BoardFixture board;
  board.place(1, 0, 10);
  board.setTurn(1);
  board.board().steps = 3;
  // MakeMovePC() replays another seat's move. Unlike MakeMove() it raises no event, and the
  // landing does not finish the turn.
  board.pawn(1, 0).MakeMovePC();
  board.run(2.0);
  EXPECT_EQ(board.pawn(1, 0).currentPosition, 13);
  EXPECT_EQ(board.turns().count("SendFinishTurn"), 0) << "the other device ends its own turn";
  EXPECT_EQ(board.turns().count("PauseTimers"), 1);
  EXPECT_EQ(board.turns().count("restartTimer"), 1) << "the clock paused for the move runs again";
  EXPECT_TRUE(board.room().texts(kPawnMove).empty()) << "a replayed move raises no event";
  EXPECT_BOARD_OK(board.scene());
}

// The mover hands its turn on as soon as its move has landed on its own
// device; here the replay may still be landing when the next seat's turn
// has begun. That seat must not take the arrival for its own.
TEST(ReplayedMoves, ALandingAfterTheHandOverIsNotTakenForTheNextSeats) {
  BoardFixture board({.seats = {"alice", "bob", "carol_BOT", "dave"}, .mode = MyGameMode::Quick});
  // The delays keep the bot's first throw 2 s away. The test covers 1.7 s in all, so whatever
  // changes within it comes from the late landing.
  board.gm().botDiceValues = {1, 2, 3};
  board.gm().botDelays = {2.0, 2.0, 2.0};
  board.place(1, 0, 55);
  // Opens home for seat 1, so that its pawn at 55 may take the last step to 56.
  board.gm().playerObjects[1]->canEnterHome = true;
  board.setTurn(1);
  // Pawn 0 of seat 1 moves by 1, sent by actor 2. The turn passes to seat 2 right after this,
  // while the pawn is still on its 0.13 s hop.
  board.room().deliver(kPawnMove, std::string("0;1;1"), 2);
  board.setTurn(2);
  board.run(0.2);
  EXPECT_EQ(board.pawn(1, 0).currentPosition, 56);
  EXPECT_EQ(board.gm().playerObjects[2]->finishedPawns, 0);
  EXPECT_EQ(board.gm().playerObjects[1]->finishedPawns, 0) << "counted on bob's own device";
  EXPECT_EQ(board.turns().count("FinishedGame"), 0);
  board.run(1.5);
  EXPECT_EQ(board.turns().count("SendFinishTurn"), 0) << "the bot's turn goes on";
  // Starting an extra throw raises this counter, so zero shows that the bot was not given one for
  // bob's finishing pawn.
  EXPECT_EQ(board.board().botCounter, 0) << "and no extra throw was started for it";
  EXPECT_BOARD_OK(board.scene());
}

// The replay receives the full value and halves it itself before walking. With a six, the board's
// steps drop to 3 at once and both pawns go from 10 to 13; passing in a value already halved would
// move them too short.
TEST(ReplayedMoves, ARemoteJointHalvesTheValueOnArrival) {
  BoardFixture board({.mode = MyGameMode::Master});
  board.place(1, 0, 10);
  board.place(1, 1, 10);
  board.makeJoint(1, 0, 1);
  board.setTurn(1);
  board.board().steps = 6;
  board.pawn(1, 0).MakeMovePC();
  EXPECT_EQ(board.board().steps, 3);
  board.run(2.0);
  EXPECT_EQ(board.pawn(1, 0).currentPosition, 13);
  EXPECT_EQ(board.pawn(1, 1).currentPosition, 13);
  EXPECT_EQ(board.gm().playerObjects[1]->finishedPawns, 0);
  EXPECT_BOARD_OK(board.scene());
}

}  // namespace
