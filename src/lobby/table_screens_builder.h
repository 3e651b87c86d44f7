#pragma once

#include <array>

namespace engine {
class Button;
class GameObject;
}  // namespace engine

namespace lobby {

class EnterPrivateCodeDialogController;
class GameConfigrationController;

// The screens that choose what to play, for the menu to wire and register.
struct TableScreens {
  engine::GameObject* gameTypeButtons = nullptr;  // "GameTypeButtons": two players, four players, private room
  std::array<engine::Button*, 3> gameTypeButton{};
  engine::Button* tablesButton = nullptr;  // opens the table list
  GameConfigrationController* configuration = nullptr;
  EnterPrivateCodeDialogController* codeDialog = nullptr;
  engine::GameObject* tablesCanvas = nullptr;
  engine::Button* tablesBackButton = nullptr;
  engine::GameObject* notEnoughCoinsDialog = nullptr;
};

// Builds under the menu's root, in drawing order: the game-type buttons, the
// game-configuration screen "GameConfiguration", the code dialog
// "PrivateCodeDialog", the table list "TablesCanvas" (a button per table:
// "Table2_500" .. "Table4_5M") and the not-enough-coins dialog. All but the
// game-type buttons start hidden.
TableScreens buildTableScreens(engine::GameObject& menuRoot);

}  // namespace lobby
