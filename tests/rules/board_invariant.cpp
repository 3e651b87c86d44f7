/*
 * Compares a board scene at rest with itself and with the plain board model, and returns the
 * faults as text. The model's own faults come first. Then each pawn of the scene passes through
 * three checks: its listing on the squares, its joint, and its agreement with the model. The
 * checks append to one stream and carry on after a fault, so one run can show several.
 */
#include "rules/board_invariant.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

#include "engine/game_object.h"
#include "rules/board.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_path_object_controller.h"
#include "rules/ludo_pawn_controller.h"

namespace rules_test {
namespace {

using rules::LudoPathObjectController;
using rules::LudoPawnController;

// Routes can share squares; the set keeps each square once, so that no listing is checked twice.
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
    // Counting, rather than searching, also catches a pawn listed twice on the right square. A
    // pawn without a square of its own is expected nowhere.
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
  // Each pawn is checked from its own side, so a link that only one partner holds is found from
  // that side.
  if (partner->pawnInJoint != &pawn) faults << name << "'s joint partner does not point back\n";
  if (partner->playerIndex != pawn.playerIndex) faults << name << " is in a joint with another seat\n";
  // Two partners that both lack a square would compare equal, so null is tested apart; it also
  // lets the next branch use the square.
  if (partner->currentPosition != pawn.currentPosition || pawn.square() == nullptr ||
      partner->square() != pawn.square()) {
    faults << name << " and its joint partner stand apart\n";
  } else if (pawn.square()->isProtectedPlace) {
    faults << name << " is in a joint on a safe square\n";
  }
  // Equal flags mean that both lead or neither does.
  if (partner->mainInJoint == pawn.mainInJoint) faults << name << "'s joint has no single leader\n";
}

// At rest the scene shows the plain board: each seated pawn where the board
// has it, in the same joint, listed on its square in the board's order.
void checkShowsTheBoard(const LudoPawnController& pawn, rules::Board& board,
                        rules::LudoGameController& controller, std::ostream& faults) {
  const rules::PawnId id = pawn.id();
  // Skips pawns that the model does not have, and those whose id the controller maps to another
  // view.
  if (!board.hasPawn(id) || controller.pawnView(id) != &pawn) return;
  const std::string name = pawn.gameObject().name();
  if (pawn.currentPosition != board.position(id))
    faults << name << " shows position " << pawn.currentPosition << ", the board has " << board.position(id)
           << "\n";
  // Null when the model has the pawn alone, so the comparison below covers pawns in and out of a
  // joint alike.
  const rules::LudoPawnController* partner =
      board.inJoint(id) ? controller.pawnView(board.partner(id)) : nullptr;
  if (pawn.pawnInJoint != partner || pawn.mainInJoint != board.leadsJoint(id))
    faults << name << " shows another joint than the board's\n";
  if (pawn.pawnTopMultiple->activeSelf() != (partner != nullptr) ||
      pawn.pawnTop->activeSelf() == (partner != nullptr))
    faults << name << " shows the wrong picture for its joint\n";
  const rules::LudoPathObjectController* square = pawn.square();
  // Without a square on either side there is no listing to compare.
  if (!square || board.squareOf(id) < 0) return;
  rules::PawnList shown;
  for (const LudoPawnController* p : square->pawns) shown.push_back(p->id());
  // Order counts here: the same pawns in another sequence are a fault.
  if (!(shown == board.pawnsOn(board.squareOf(id))))
    faults << name << "'s square lists its pawns in another order\n";
}

}  // namespace

std::string boardFaults(const rules::BoardScene& scene) {
  std::ostringstream faults;
  rules::Board& board = scene.controller->model();
  faults << board.faults();
  const auto squares = allSquares(scene);
  for (const auto& position : scene.pawns) {
    for (const LudoPawnController* pawn : position) {
      checkListing(*pawn, squares, faults);
      checkJoint(*pawn, faults);
      checkShowsTheBoard(*pawn, board, *scene.controller, faults);
    }
  }
  return faults.str();
}

}  // namespace rules_test
