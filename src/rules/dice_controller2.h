#pragma once

#include "engine/component.h"

namespace rules {

class GameDiceController;

// Sits on a die's throw animation; the animation's end calls FinishAnim.
class DiceController2 : public engine::Component {
 public:
  GameDiceController* mainDice = nullptr;

  // Shows the thrown face (SetDiceValue of the die).
  void FinishAnim();
};

}  // namespace rules
