/*
 * Resets the waiting screen, if the menu has one, before handing over to the manager that joins a
 * room, so the reset cannot wipe out opponents who are shown once matchmaking is under way.
 */
#include "lobby/random_game.h"

#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "lobby/play_fab_manager.h"
#include "lobby/set_my_data.h"
#include "match/game_manager.h"

namespace lobby {

void startRandomGame(engine::Device& device) {
  const auto& gm = device.singleton<match::GameManager>();
  if (gm.matchPlayerObject != nullptr) {
    if (auto* data = gm.matchPlayerObject->getComponent<SetMyData>()) {
      data->MatchPlayer();
      data->setBackButton(true);
    }
  }
  if (gm.playfabManager == nullptr) {
    device.log().error("No room service manager: random game not started");
    return;
  }
  gm.playfabManager->JoinRoomAndStartGame();
}

}  // namespace lobby
