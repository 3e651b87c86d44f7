// What a pawn's arrival does: joints, captures, the home lock, finishing,
// and whether its seat throws again or its turn ends.
#include <algorithm>
#include <vector>

#include "engine/audio_source.h"
#include "engine/game_object.h"
#include "match/game_enums.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "rules/game_dice_controller.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_path_object_controller.h"
#include "rules/ludo_pawn_controller.h"

namespace rules {

// The two pawns of a joint finish their hops in the same frame, in either
// order. The pair's arrival always runs leader first: a non-leading pawn
// that lands while its leader is still moving waits and is brought in by the
// leader. That way a joint splitting on a safe square ends its move exactly
// once, through the second pawn, after both are on the square.
void LudoPawnController::MoveFinished() {
  resetScale();
  moving_ = false;
  if (currentPosition < 0) return;
  LudoPawnController* partner = pawnInJoint;
  if (partner && !mainInJoint && partner->moving_) {
    arrivalWaiting_ = true;
    return;
  }
  arrive();
  if (partner && partner->arrivalWaiting_) {
    partner->arrivalWaiting_ = false;
    partner->arrive();
  }
}

void LudoPawnController::arrive() {
  if (!ludoController) return;
  LudoPathObjectController& here = *path[currentPosition];
  here.AddPawn(this);
  if (inJoint() && !mainInJoint) return;

  const bool endsElsewhere = here.isProtectedPlace && splitJointOnSafeSquare();
  if (!here.isProtectedPlace) captureOrJoin(here);
  if (!inJoint()) RepositionPawns(static_cast<int>(here.pawns.size()), currentPosition);
  if (isFinished() && inHomeSound) inHomeSound->play();
  if ((myTurn || ownSeatIsBot()) && isFinished() && countFinishedPawn()) return;
  if (endsElsewhere) return;
  endOfMove();
}

// A joint never stands on a safe square. Its end of move is left to the
// other pawn, which arrives after this one as a single pawn.
bool LudoPawnController::splitJointOnSafeSquare() {
  LudoPawnController* partner = pawnInJoint;
  if (!partner) return false;
  partner->pawnInJoint = nullptr;
  partner->mainInJoint = false;
  partner->showJointPicture(false);
  pawnInJoint = nullptr;
  mainInJoint = false;
  showJointPicture(false);
  return true;
}

// Looks at the pawns already here, latest arrival first. An own pawn forms a
// joint (Master only, at most one); another seat's pawn is captured unless
// it is one of a pair that cannot be captured (two or more of one seat
// outside Master). A captured joint takes its partner home too, so the
// snapshot is checked against the square as it goes.
void LudoPawnController::captureOrJoin(LudoPathObjectController& here) {
  const std::vector<LudoPawnController*> others(here.pawns.rbegin(), here.pawns.rend());
  for (LudoPawnController* other : others) {
    if (other == this) continue;
    if (std::find(here.pawns.begin(), here.pawns.end(), other) == here.pawns.end()) continue;
    if (other->playerIndex == playerIndex) {
      if (canMakeJoint && !inJoint()) {
        pawnInJoint = other;
        mainInJoint = true;
        other->pawnInJoint = this;
        other->mainInJoint = false;
        showJointPicture(true);
        other->showJointPicture(true);
      }
      continue;
    }
    const auto sameSeat =
        std::count_if(here.pawns.begin(), here.pawns.end(),
                      [&](const LudoPawnController* p) { return p->playerIndex == other->playerIndex; });
    if (sameSeat != 1 && !canMakeJoint) continue;
    ludoController->nextShotPossible = true;
    if (match::PlayerObject* mine = seat()) {
      mine->canEnterHome = true;
      if (mine->homeLockObjects) mine->homeLockObjects->setActive(false);
    }
    other->GoToInitPosition();
  }
}

// Counted only on the device that decides the turn. A joint that reaches
// the finish brings both its pawns home, so both count. True when the seat
// has finished the game (its first pawn in Quick, its fourth otherwise).
bool LudoPawnController::countFinishedPawn() {
  match::PlayerObject* owner = seat();
  if (!owner) return false;
  owner->finishedPawns += inJoint() ? 2 : 1;
  const int needed = gameManager().mode == match::MyGameMode::Quick ? 1 : 4;
  if (owner->finishedPawns >= needed) {
    ludoController->finishedGame();
    return true;
  }
  ludoController->nextShotPossible = true;
  return false;
}

// Only the deciding device (the mover's own for a human seat, every device
// for a bot) grants the extra throw or ends the turn; the others just
// refill the clock they had paused for the move. The decision goes by the
// moving pawn's own seat: a replayed move may still be landing when the
// mover's hand-over has already started the next seat's turn here, and
// that seat, a bot perhaps, must not take the arrival for its own.
void LudoPawnController::endOfMove() {
  const bool deciding = (myTurn && gameManager().diceShot) || ownSeatIsBot();
  if (deciding) {
    if (ludoController->nextShotPossible) {
      if (diceController) diceController->EnableShot();
    } else {
      CheckTurnDelay();
      return;
    }
  }
  ludoController->restartTimer();
}

void LudoPawnController::CheckTurnDelay() {
  invoke("CheckTurnDelay", 1.0, [this] {
    if (ludoController) ludoController->sendFinishTurn();
  });
}

}  // namespace rules
