#include "rules/game_dice_controller.h"

#include <string>

#include "config/static_strings.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/object_edits.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "match/game_enums.h"
#include "match/game_manager.h"
#include "match/i_mini_game.h"
#include "match/player_object.h"
#include "match/turn_control.h"
#include "rules/ludo_game_controller.h"

namespace rules {

// The device's match record outlives every scene object, so it is looked up once.
match::GameManager& GameDiceController::gameManager() {
  if (!gameManager_) gameManager_ = &device().singleton<match::GameManager>();
  return *gameManager_;
}

bool GameDiceController::currentSeatIsBot() {
  const auto& gm = gameManager();
  return gm.currentPlayer && gm.currentPlayer->isBot;
}

void GameDiceController::Start() {
  button = gameObject().getComponent<engine::Button>();
  rollAnimator = diceAnim ? diceAnim->getComponent<engine::Animator>() : nullptr;
  if (LudoController) controller = LudoController->getComponent<LudoGameController>();
  if (button) button->interactable = false;
}

// The button is disabled at once, so a second tap before the animation ends
// throws nothing.
void GameDiceController::RollDice() {
  if (!isMyDice || !controller) return;
  controller->throwStarted();
  if (button) button->interactable = false;
  show(arrowObject, false);
  const int value = device().random().range(1, 6);
  RollDiceStart(value);
  const match::TurnControl* turns = controller->gUIController;
  controller->sendBoardEvent(
      match::EnumGame::DiceRoll,
      std::to_string(value) + ";" + std::to_string(turns ? turns->GetCurrentPlayerIndex() : 0));
}

void GameDiceController::RollDiceStart(int value) {
  if (sound) sound->play();
  steps = value;
  show(diceValueObject, false);
  show(diceAnim, true);
  if (rollAnimator) rollAnimator->play(kRollState);
}

void GameDiceController::RollDiceBot(int value) {
  if (controller) controller->throwStarted();
  steps = value;
  RollDiceStart(value);
}

// A die of another human seat only shows its face: that seat's own device
// resolves the throw and its move arrives as an event.
void GameDiceController::SetDiceValue() {
  if (steps >= 1 && steps <= static_cast<int>(diceValueSprites.size()) && diceValueObject) {
    if (auto* face = diceValueObject->getComponent<engine::Image>())
      face->picture = diceValueSprites[steps - 1];
  }
  show(diceValueObject, true);
  show(diceAnim, false);
  if (!controller) return;
  // Resolving the throw refills the clock first thing, so it is not refilled twice.
  match::TurnControl* turns = controller->gUIController;
  if (isMyDice || currentSeatIsBot()) {
    controller->HighlightPawnsToMove(turns ? turns->GetCurrentPlayerIndex() : 0, steps);
  } else if (turns) {
    turns->restartTimer();
  }
}

void GameDiceController::EnableShot() {
  if (currentSeatIsBot()) {
    if (auto* board = gameManager().miniGame) board->BotTurn(false);
    show(notInteractable, false);
    return;
  }
  if (device().prefs().getInt(config::StaticStrings::VibrationsKey, 0) == 0) device().platform().vibrate();
  if (controller && controller->gUIController) controller->gUIController->PlayMyTurnSound();
  show(notInteractable, false);
  if (button) button->interactable = true;
  show(arrowObject, true);
}

void GameDiceController::DisableShot() {
  show(notInteractable, true);
  if (button) button->interactable = false;
  show(arrowObject, false);
}

void GameDiceController::EnableDiceShadow() { show(notInteractable, true); }

void GameDiceController::DisableDiceShadow() { show(notInteractable, false); }

}  // namespace rules
