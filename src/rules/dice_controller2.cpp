/*
 * Passes the animation's end on to the die, if set.
 */
#include "rules/dice_controller2.h"

#include "rules/game_dice_controller.h"

namespace rules {

void DiceController2::FinishAnim() {
  if (mainDice) mainDice->SetDiceValue();
}

}  // namespace rules
