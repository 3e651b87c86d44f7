// What a move's arrival shows: the pawns joining their square, joints
// forming or coming apart, captured pawns going home, the home lock
// opening, the finish; then, on the deciding device, another throw or the
// end of the turn. The board decided all of it when the move started.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio_source.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "match/turn_control.h"
#include "rules/game_dice_controller.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_path_object_controller.h"
#include "rules/ludo_pawn_controller.h"
#include "rules/throw_resolution.h"

namespace rules {

// Once the pawn stands still, the other devices' events that waited for it
// take effect.
void LudoPawnController::MoveFinished() {
  land();
  if (ludoController) ludoController->releaseHeldEvents();
}

// The two pawns of a joint finish their hops in the same frame, in either
// order; the move arrives when the last of them lands, so that its arrival
// is shown, and its end of move runs, exactly once for the pair.
void LudoPawnController::land() {
  resetScale();
  moving_ = false;
  if (currentPosition < 0 || !mover_) return;
  LudoPawnController* mover = mover_;
  const auto& pieces = mover->arrivalOrder_;
  if (std::any_of(pieces.begin(), pieces.end(), [](const LudoPawnController* p) { return p->moving_; }))
    return;
  const MoveOutcome outcome = *mover->arrival_;
  for (LudoPawnController* pawn : pieces) pawn->mover_ = nullptr;
  mover->arrival_.reset();
  mover->arrive(outcome);
}

void LudoPawnController::arrive(const MoveOutcome& move) {
  if (!ludoController) return;
  LudoPathObjectController& here = *path[currentPosition];
  for (LudoPawnController* pawn : arrivalOrder_) here.AddPawn(pawn);
  showJoints(move);
  showCaptures(move);
  if (!inJoint()) RepositionPawns(static_cast<int>(here.pawns.size()), currentPosition);
  if (move.finishedPawns > 0 && inHomeSound) inHomeSound->play();
  if ((myTurn || ownSeatIsBot()) && countFinishedPawns(move)) return;
  endOfMove(move);
}

// A joint never stands on a safe square or at the finish: there it comes
// apart. A single pawn landing on an own pawn in Master forms one and leads.
void LudoPawnController::showJoints(const MoveOutcome& move) {
  if (move.jointSplit) {
    for (LudoPawnController* pawn : arrivalOrder_) {
      pawn->pawnInJoint = nullptr;
      pawn->mainInJoint = false;
      pawn->showJointPicture(false);
    }
  }
  if (!move.jointFormed) return;
  LudoPawnController* other = ludoController->pawnView(move.joinedWith);
  if (!other) return;
  pawnInJoint = other;
  mainInJoint = true;
  other->pawnInJoint = this;
  other->mainInJoint = false;
  showJointPicture(true);
  other->showJointPicture(true);
}

// Captured pawns go home in the order the board took them; a captured
// joint's partner goes with it and is not sent twice. Every capture opens
// the home lock of the capturing seat.
void LudoPawnController::showCaptures(const MoveOutcome& move) {
  if (move.captured.empty()) return;
  for (const PawnId id : move.captured) {
    LudoPawnController* victim = ludoController->pawnView(id);
    if (victim && victim->currentPosition >= 0) victim->GoToInitPosition();
  }
  if (match::PlayerObject* mine = seat()) {
    mine->canEnterHome = true;
    if (mine->homeLockObjects) mine->homeLockObjects->setActive(false);
  }
}

// Counted only on the device that decides the turn. A joint that reaches
// the finish brings both its pawns home, so both count. True when the seat
// has finished the game (its first pawn in Quick, its fourth otherwise).
bool LudoPawnController::countFinishedPawns(const MoveOutcome& move) {
  match::PlayerObject* owner = seat();
  if (!owner || move.finishedPawns == 0) return false;
  owner->finishedPawns += move.finishedPawns;
  if (!move.seatFinished) return false;
  if (match::TurnControl* turns = ludoController->gUIController) {
    turns->FinishedGame();
  } else {
    device().log().error("Board: finished seat without a match controller");
  }
  return true;
}

// Only the deciding device (the mover's own for a human seat, every device
// for a bot) grants the extra throw or ends the turn; the others just
// refill the clock they had paused for the move. The decision goes by the
// moving pawn's own seat and its own move: a replayed move may still be
// landing when the mover's hand-over has already started the next seat's
// turn here, and that seat, a bot perhaps, must not take the arrival for
// its own.
void LudoPawnController::endOfMove(const MoveOutcome& move) {
  const bool deciding = (myTurn && gameManager().diceShot) || ownSeatIsBot();
  if (deciding) {
    if (move.anotherThrow) {
      if (diceController) diceController->EnableShot();
    } else {
      CheckTurnDelay();
      return;
    }
  }
  if (ludoController->gUIController) ludoController->gUIController->restartTimer();
}

void LudoPawnController::CheckTurnDelay() {
  invoke("CheckTurnDelay", kTurnEndDelay, [this] {
    if (ludoController) ludoController->sendFinishTurnWithDelay();
  });
}

void LudoPawnController::dropArrival() {
  LudoPawnController* mover = mover_;
  if (!mover) return;
  for (LudoPawnController* pawn : mover->arrivalOrder_) pawn->mover_ = nullptr;
  if (!mover->arrival_) return;
  const MoveOutcome outcome = *mover->arrival_;
  mover->arrival_.reset();
  mover->showCaptures(outcome);
}

}  // namespace rules
