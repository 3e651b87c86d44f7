#include "match/game_manager.h"

#include "engine/device.h"
#include "match/player_object.h"

namespace match {

// One record per device, so that several simulated phones in one process
// each see their own.
GameManager& GameManager::Instance() { return engine::Device::current().singleton<GameManager>(); }

// The order is the one every leave path relies on; everything not named here
// (table, rules, identity, loaded record, seats, bot lists, references) stays.
void GameManager::resetAllData() {
  gameStartUserDataUpdateCounter = 0;
  readyPlayersCount = 1;
  gameSceneStarted = false;
  opponentsIDs = {};
  opponentsAvatars = {};
  opponentsNames = {};
  currentPlayersCount = 0;
  opponentDisconnected = false;
  offlineMode = false;
}

}  // namespace match
