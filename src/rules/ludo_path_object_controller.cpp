/*
 * Keeps the list of pawns that moves update and RepositionPawns lays out, and supplies the points
 * their hops run between.
 */
#include "rules/ludo_path_object_controller.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/image.h"

namespace rules {

void LudoPathObjectController::Start() {
  if (auto* image = gameObject().getComponent<engine::Image>()) image->visible = false;
}

void LudoPathObjectController::AddPawn(LudoPawnController* pawn) { pawns.push_back(pawn); }

void LudoPathObjectController::RemovePawn(LudoPawnController* pawn) {
  const auto it = std::find(pawns.begin(), pawns.end(), pawn);
  // Erasing closes the gap without reordering, so RepositionPawns still sees arrival order: A, B,
  // C without B is A, C.
  if (it != pawns.end()) pawns.erase(it);
}

engine::Vec2 LudoPathObjectController::position() const { return gameObject().rect().anchoredPosition; }

}  // namespace rules
