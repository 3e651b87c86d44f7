#include "rules/board_invariant.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "engine/game_object.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_path_object_controller.h"
#include "rules/ludo_pawn_controller.h"

namespace rules_test {
namespace {

using rules::LudoPathObjectController;
using rules::LudoPawnController;

std::set<LudoPathObjectController*> allSquares(const rules::BoardScene& scene) {
  std::set<LudoPathObjectController*> squares;
  for (const auto& position : scene.pawns) {
    for (const LudoPawnController* pawn : position) squares.insert(pawn->path.begin(), pawn->path.end());
  }
  return squares;
}

void checkListing(const LudoPawnController& pawn, const std::set<LudoPathObjectController*>& squares,
                  std::ostream& faults) {
  const std::string name = pawn.gameObject().name();
  const LudoPathObjectController* own = pawn.square();
  for (const LudoPathObjectController* square : squares) {
    const auto listed = std::count(square->pawns.begin(), square->pawns.end(), &pawn);
    const long expected = square == own ? 1 : 0;
    if (listed != expected) {
      faults << name << " (at " << pawn.currentPosition << ") listed " << listed << " times on "
             << square->gameObject().name() << "\n";
    }
  }
  if (pawn.currentPosition < -1 || pawn.currentPosition >= pawn.routeLength()) {
    faults << name << " has position " << pawn.currentPosition << " outside its route\n";
  }
  if (pawn.isOnBoard != (pawn.currentPosition >= 0))
    faults << name << " isOnBoard disagrees with its position\n";
  if (pawn.isMoving()) faults << name << " is still moving\n";
}

void checkJoint(const LudoPawnController& pawn, std::ostream& faults) {
  const LudoPawnController* partner = pawn.pawnInJoint;
  if (!partner) return;
  const std::string name = pawn.gameObject().name();
  if (partner->pawnInJoint != &pawn) faults << name << "'s joint partner does not point back\n";
  if (partner->playerIndex != pawn.playerIndex) faults << name << " is in a joint with another seat\n";
  if (partner->currentPosition != pawn.currentPosition || pawn.square() == nullptr ||
      partner->square() != pawn.square()) {
    faults << name << " and its joint partner stand apart\n";
  } else if (pawn.square()->isProtectedPlace) {
    faults << name << " is in a joint on a safe square\n";
  }
  if (partner->mainInJoint == pawn.mainInJoint) faults << name << "'s joint has no single leader\n";
}

}  // namespace

std::string boardFaults(const rules::BoardScene& scene) {
  std::ostringstream faults;
  const auto squares = allSquares(scene);
  for (const auto& position : scene.pawns) {
    for (const LudoPawnController* pawn : position) {
      checkListing(*pawn, squares, faults);
      checkJoint(*pawn, faults);
    }
  }
  return faults.str();
}

}  // namespace rules_test
