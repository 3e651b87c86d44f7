// Which moves a pawn may make and how a bot ranks them.

#include "match/game_enums.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "rules/ludo_path_object_controller.h"
#include "rules/ludo_pawn_controller.h"

namespace rules {
namespace {

constexpr int kSix = 6;
constexpr int kHomeStretch = 6;  // the home column and the finish: the last six entries

}  // namespace

// The check runs in a fixed order: a joint-on-joint capture is legal before
// the blockade and home-lock checks, so a joint may jump blockades to take
// another seat's joint; everything else must pass them all.
bool LudoPawnController::isLegalMove(int steps) const {
  const int length = routeLength();
  if (steps < 1 || length == 0) return false;
  const int p = currentPosition;
  if (p < 0) return steps == kSix;

  if (inJoint()) {
    if (steps % 2 != 0) return false;
    steps /= 2;
  }

  if (p + steps < length) {
    const auto& target = path[p + steps]->pawns;
    if (target.size() == 2 && target.front()->inJoint()) {
      return inJoint() && target.front()->playerIndex != playerIndex;
    }
  }

  for (int i = 1; i <= steps && p + i < length; ++i) {
    if (path[p + i]->isBlockade()) return false;
  }

  if (p == length - 1) return false;
  if (p + steps > length - 1) return false;

  if (p + steps > length - 1 - kHomeStretch && gameManager().needToKillOpponentToEnterHome) {
    const match::PlayerObject* owner = seat();
    if (!owner || !owner->canEnterHome) return false;
  }
  return true;
}

bool LudoPawnController::CheckIfCanMove(int steps) {
  if (!isLegalMove(steps)) return false;
  Highlight(true);
  return true;
}

bool LudoPawnController::fitsRoute(int steps) const {
  if (steps < 1 || steps > kSix || path.empty()) return false;
  if (currentPosition < 0) return true;
  const int move = inJoint() ? steps / 2 : steps;
  return move >= 1 && currentPosition + move <= routeLength() - 1;
}

// The first rule that applies gives the score; a destination holding pawns
// of both kinds counts as joining an own pawn (700), not as a capture.
int LudoPawnController::GetMoveScore(int steps) const {
  if (currentPosition < 0) return steps == kSix ? 300 : 0;

  const auto& gm = gameManager();
  if (gm.mode == match::MyGameMode::Quick) {
    const match::PlayerObject* current = currentSeat();
    if (current && current->canEnterHome) return 500;
  }

  if (inJoint()) steps /= 2;
  const int length = routeLength();
  const int destination = currentPosition + steps;
  if (destination == length - 1) return 1000;
  if (steps < 1 || destination > length - 1) return 0;

  const LudoPathObjectController& here = *path[currentPosition];
  const LudoPathObjectController& there = *path[destination];
  if (!here.isProtectedPlace && there.isProtectedPlace) return 400;

  bool ownThere = false;
  bool otherThere = false;
  for (const LudoPawnController* pawn : there.pawns) {
    (pawn->playerIndex == playerIndex ? ownThere : otherThere) = true;
  }
  if (ownThere) return 700;
  if (otherThere) return 500;
  if (here.isProtectedPlace) return -100;
  return 0;
}

}  // namespace rules
