#pragma once

#include <array>
#include <vector>

namespace engine {
class Device;
class GameObject;
}  // namespace engine

namespace rules {

class GameDiceController;
class LudoGameController;
class LudoPathObjectController;
class LudoPawnController;

// The board part of "GameScene", as the match set-up and tests reach it.
// Everything is indexed by screen position 0..3 (0 the local player, the
// others clockwise), never by seat.
struct BoardScene {
  engine::GameObject* board = nullptr;           // "Board": squares, yards, locks, pawns, dice
  engine::GameObject* artwork = nullptr;         // "Board/Artwork": the picture the match set-up turns
  engine::GameObject* scaler = nullptr;          // "BoardScaler": the area the board fills
  engine::GameObject* gameGui = nullptr;         // "GameGui": where the match controller goes
  LudoGameController* controller = nullptr;      // on "GameSpecific"
  std::vector<LudoPathObjectController*> track;  // the 52 common squares in track order
  std::array<std::array<LudoPawnController*, 4>, 4> pawns{};
  std::array<GameDiceController*, 4> dice{};
  std::array<engine::GameObject*, 4> homeLocks{};  // hidden until a mode with a home lock shows them
};

// Builds the board under the scene's root: "GameSpecific" with the board
// controller and its child "Canvas", "GameGui", "BoardScaler", and "Board"
// holding "Artwork", the squares of every route under "Squares"
// ("Track00".."Track51", "Home<p>_<1..5>", "Finish<p>"), "Yard<p>",
// "HomeLock<p>", the pawns under "Pawns" ("Pawn<p>_<i>") and "Dice<p>".
BoardScene buildGameScene(engine::Device& device, engine::GameObject& root);

}  // namespace rules
