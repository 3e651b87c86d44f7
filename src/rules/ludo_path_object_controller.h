#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/vec.h"

namespace rules {

class LudoPawnController;

// One square marker of the board: the pawns shown standing on it, in order
// of arrival (latest last), and whether it is safe. The board's square of
// the same number decides; this one follows when moves arrive.
class LudoPathObjectController : public engine::Component {
 public:
  std::vector<LudoPawnController*> pawns;
  bool isProtectedPlace = false;

  // Hides the marker's own picture: squares are drawn by the board artwork.
  void Start() override;

  // Appends the pawn (the latest arrival).
  void AddPawn(LudoPawnController* pawn);
  // Removes the pawn's first occurrence; nothing happens when it is not here.
  void RemovePawn(LudoPawnController* pawn);

  // The square's anchored position on the board canvas.
  engine::Vec2 position() const;
};

}  // namespace rules
