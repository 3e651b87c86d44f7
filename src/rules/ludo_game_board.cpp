// The plain board behind the scene: built from the seats' pawns and their
// routes, changed only through its moves, shown by the pawns and squares.
#include <unordered_map>

#include "engine/game_object.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "rules/game_dice_controller.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_path_object_controller.h"
#include "rules/ludo_pawn_controller.h"

namespace rules {

// The board's squares are the scene's square objects, numbered in the order
// the seats' routes first reach them; a common track square is one square
// for every route that passes it.
void LudoGameController::setUpBoard() {
  const auto& gm = gameManager();
  BoardShape shape;
  squareViews_.clear();
  pawnViews_.clear();
  dieViews_.clear();
  std::unordered_map<const LudoPathObjectController*, int> numbers;
  for (const auto& seat : gm.playerObjects) {
    std::array<LudoPawnController*, kPawnsPerSeat> views{};
    for (int i = 0; i < kPawnsPerSeat; ++i) {
      engine::GameObject* object = seat ? seat->pawns[i] : nullptr;
      views[i] = object ? object->getComponent<LudoPawnController>() : nullptr;
    }
    std::vector<int> route;
    if (views[0]) {
      for (LudoPathObjectController* square : views[0]->path) {
        const auto [it, added] = numbers.try_emplace(square, static_cast<int>(squareViews_.size()));
        if (added) {
          squareViews_.push_back(square);
          shape.safe.push_back(square->isProtectedPlace);
        }
        route.push_back(it->second);
      }
    }
    shape.routes.push_back(std::move(route));
    pawnViews_.push_back(views);
    dieViews_.push_back(seat && seat->dice ? seat->dice->getComponent<GameDiceController>() : nullptr);
  }
  board_ = Board(gm.mode, gm.needToKillOpponentToEnterHome, std::move(shape));
}

// Built once, on first use after the seats are known; a seat that leaves
// keeps its place in the seat list, so the board is never built again.
Board& LudoGameController::model() {
  if (board_.seatCount() == 0 && !gameManager().playerObjects.empty()) setUpBoard();
  return board_;
}

LudoPawnController* LudoGameController::pawnView(PawnId pawn) {
  if (!model().hasPawn(pawn)) return nullptr;
  return pawnViews_[pawn.seat][pawn.pawn];
}

GameDiceController* LudoGameController::dieView(int seat) {
  if (seat < 0 || seat >= model().seatCount()) return nullptr;
  return dieViews_[seat];
}

void LudoGameController::showBoard() {
  Board& board = model();
  for (LudoPathObjectController* square : squareViews_) square->pawns.clear();
  for (int s = 0; s < board.seatCount(); ++s) {
    for (int i = 0; i < kPawnsPerSeat; ++i) {
      if (LudoPawnController* pawn = pawnViews_[s][i]) pawn->showAtRest();
    }
  }
  for (int square = 0; square < board.squareCount(); ++square) {
    LudoPathObjectController* view = squareViews_[square];
    for (const PawnId id : board.pawnsOn(square)) {
      if (LudoPawnController* pawn = pawnView(id)) view->AddPawn(pawn);
    }
    if (!view->pawns.empty()) {
      LudoPawnController* first = view->pawns.front();
      first->RepositionPawns(static_cast<int>(view->pawns.size()), first->currentPosition);
    }
  }
  const auto& seats = gameManager().playerObjects;
  for (int s = 0; s < board.seatCount(); ++s) {
    match::PlayerObject* seat = seats[s].get();
    if (!seat) continue;
    seat->canEnterHome = board.canEnterHome(s);
    if (seat->homeLockObjects && board.hasHomeLock()) seat->homeLockObjects->setActive(board.isHomeLocked(s));
  }
}

MoveOutcome LudoGameController::applyMove(Move move) {
  const MoveOutcome outcome = model().apply(move);
  if (outcome.from >= 0) steps = outcome.squares;
  nextShotPossible = outcome.anotherThrow;
  if (boardChanged) boardChanged(board_);
  return outcome;
}

void LudoGameController::sendHome(PawnId pawn) {
  if (!model().hasPawn(pawn) || model().position(pawn) < 0) return;
  board_.sendHome(pawn);
  if (boardChanged) boardChanged(board_);
}

}  // namespace rules
