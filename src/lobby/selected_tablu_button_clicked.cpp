/*
 * Handles a tap on a table button: it stores the table's seats and fee in the shared GameManager,
 * checks the balance, then goes to matchmaking or, offline, directly to the match scene.
 */
#include "lobby/selected_tablu_button_clicked.h"

#include "engine/button.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "lobby/random_game.h"
#include "match/game_manager.h"

namespace lobby {

void SelectedTabluButtonClicked::Start() {
  auto* button = gameObject().getComponent<engine::Button>();
  if (button == nullptr) return;
  button->removeAllListeners();
  button->addListener([this] { startGame(); });
}

void SelectedTabluButtonClicked::startGame() {
  auto& gm = device().singleton<match::GameManager>();
  gm.GameScene = "GameScene";
  gm.requiredPlayers = tableNumber;
  const int coins = gm.myPlayerData.GetCoins();
  device().log().info("Fee: " + std::to_string(fee) + "  Coins: " + std::to_string(coins));
  // A balance equal to the fee is enough: 500 coins can enter a 500 table.
  if (coins < fee) {
    if (gm.dialog != nullptr) gm.dialog->setActive(true);
    return;
  }
  if (!gm.offlineMode) {
    gm.tableNumber = tableNumber;
    gm.payoutCoins = fee;
    startRandomGame(device());
    return;
  }
  gm.payoutCoins = fee;
  // Prevents a second tap from loading the scene again while the first load is under way.
  if (gm.gameSceneStarted) return;
  device().scenes().loadScene(gm.GameScene);
  gm.gameSceneStarted = true;
}

}  // namespace lobby
