/*
 * Clicks at most one control in each call of act(): the local player's die if it is offered,
 * otherwise one of the offered pawns at random. What the click changes is looked at only in the
 * next call.
 */
#include "app/match_player.h"

#include <vector>

#include "engine/button.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "game/game_gui_controller.h"
#include "match/player_object.h"

namespace app {
namespace {

// The button of an object the player can tap now: shown and interactable.
engine::Button* offered(engine::GameObject* object) {
  auto* button = object ? object->getComponent<engine::Button>() : nullptr;
  return button && button->interactable && object->activeInHierarchy() ? button : nullptr;
}

}  // namespace

void MatchPlayer::act() {
  engine::GameObject* guiObject = device_.findPath("GameScene/GameGui");
  auto* gui = guiObject ? guiObject->getComponent<game::GameGUIController>() : nullptr;
  if (!gui || !gui->AllPlayersReady || gui->FinishWindowActive) return;
  // The local player may have no seat in the list, so the index is checked before it is used.
  if (gui->myIndex < 0 || gui->myIndex >= static_cast<int>(gui->playerObjects.size())) return;
  const match::PlayerObject& mine = *gui->playerObjects[static_cast<std::size_t>(gui->myIndex)];
  engine::DeviceScope scope(device_);
  if (engine::Button* die = offered(mine.dice)) {
    die->click();
    return;
  }
  std::vector<engine::Button*> pawns;
  for (engine::GameObject* pawn : mine.pawns)
    if (engine::Button* button = offered(pawn)) pawns.push_back(button);
  // The upper bound is the last index: three offered pawns give the bounds 0 and 2. An empty list
  // would give -1, hence the check.
  if (!pawns.empty())
    pawns[static_cast<std::size_t>(choice_.range(0, static_cast<int>(pawns.size()) - 1))]->click();
}

}  // namespace app
