#pragma once

#include <string>
#include <vector>

#include "engine/component.h"

namespace engine {
class Animator;
class AudioSource;
class Button;
class GameObject;
}  // namespace engine

namespace match {
class GameManager;
}

namespace rules {

class LudoGameController;

// One seat's die: the throw animation, the face of the last value, and for
// the local player the button that throws. A die hands its value to the
// board only on the device that resolves the throw (the local player's die,
// or any die while a bot is on turn).
class GameDiceController : public engine::Component {
 public:
  static constexpr const char* kRollState = "RollDiceAnimation";

  // Board layout
  std::vector<std::string> diceValueSprites;  // entry v - 1 shows the value v
  engine::GameObject* diceValueObject = nullptr;
  engine::GameObject* diceAnim = nullptr;
  engine::GameObject* arrowObject = nullptr;
  engine::GameObject* notInteractable = nullptr;
  bool isMyDice = false;
  engine::GameObject* LudoController = nullptr;
  engine::AudioSource* sound = nullptr;

  // Taken at start
  LudoGameController* controller = nullptr;
  engine::Button* button = nullptr;
  engine::Animator* rollAnimator = nullptr;  // diceAnim's

  int steps = 0;  // the last throw

  void Start() override;

  // The local player's tap: draws the value, animates, raises the die event.
  void RollDice();
  // Plays the throw animation ending on a known value.
  void RollDiceStart(int steps);
  // A bot's throw with the script's value; no event.
  void RollDiceBot(int value);
  // End of the throw animation: shows the face, resolves the throw where due.
  void SetDiceValue();
  // This die's seat may throw now (a bot throws by itself).
  void EnableShot();
  // The local player may not throw.
  void DisableShot();
  // The shadow marks dice whose seat is not on turn.
  void EnableDiceShadow();
  void DisableDiceShadow();

 private:
  match::GameManager& gameManager();
  bool currentSeatIsBot();

  match::GameManager* gameManager_ = nullptr;
};

}  // namespace rules
