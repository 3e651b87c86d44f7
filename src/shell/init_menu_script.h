#pragma once

#include "engine/component.h"

namespace engine {
class GameObject;
}

namespace lobby {
class GameConfigrationController;
}

namespace shell {

// The main menu's controller: here the choice of game type and the table
// operations that lead to a match.
class InitMenuScript : public engine::Component {
 public:
  // Scene references
  engine::GameObject* menuCanvas = nullptr;
  engine::GameObject* gameTitle = nullptr;
  engine::GameObject* tablesCanvas = nullptr;
  engine::GameObject* matchPlayer = nullptr;
  engine::GameObject* backButtonMatchPlayers = nullptr;
  engine::GameObject* MatchPlayersCanvas = nullptr;
  engine::GameObject* dialog = nullptr;
  engine::GameObject* FourPlayerMenuButton = nullptr;
  // The menu button that only makes sense online.
  engine::GameObject* onlineOnlyButton = nullptr;
  lobby::GameConfigrationController* GameConfigurationScreen = nullptr;

  // Registers the menu's objects in GameManager when the menu starts.
  void Start() override;

  // Game type: 0 two players, 1 four players, 2 private room (others keep the
  // type); then the game-configuration screen.
  void ShowGameConfiguration(int index);

  // Tables
  void startQuickGame();
  void startQuickGameTableNumer(int tableNumer, int fee);
  // GameManager.tableNumber from the text of the object "TextTableNumber".
  void setTableNumber();
  void showSelectTableScene(bool unused);
  void backToMenuFromTableSelect();
  void playOffline();
};

}  // namespace shell
