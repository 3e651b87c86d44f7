// What a pawn asks the board: may it move, and how much would a bot like it.
#include "rules/board.h"
#include "rules/bot_choice.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_pawn_controller.h"

namespace rules {

bool LudoPawnController::CheckIfCanMove(int steps) {
  if (!ludoController || !ludoController->model().isLegal({playerIndex, index, steps})) return false;
  Highlight(true);
  return true;
}

int LudoPawnController::GetMoveScore(int steps) const {
  if (!ludoController) return MoveScores::kOtherMove;
  return moveScore(ludoController->model(), {playerIndex, index, steps});
}

}  // namespace rules
