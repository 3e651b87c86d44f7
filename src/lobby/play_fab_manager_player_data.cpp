// PlayFabManager: the player's own record and the small operations that add
// to a stored value.
#include <string>

#include "account/my_player_data.h"
#include "account/user_data_writes.h"
#include "engine/device.h"
#include "engine/log.h"
#include "lobby/play_fab_manager.h"
#include "match/game_manager.h"
#include "services/backend_service.h"
#include "services/service_hub.h"

namespace lobby {
namespace {

using account::MyPlayerData;

constexpr double kMenuWaitSeconds = 0.1;
constexpr const char* kDisplayNameMethod = "updateDisplayName";

}  // namespace

void PlayFabManager::setInitNewAccountData(bool fb) { myData().UpdateUserData(MyPlayerData::InitialUserData(fb)); }

// Computed from the local copy, which already holds every earlier change.
void PlayFabManager::addCoinsRequest(int count) {
  const int coins = myData().GetCoins() + count;
  myData().UpdateUserData({{std::string(MyPlayerData::CoinsKey), std::to_string(coins)}});
}

void PlayFabManager::updateBoughtChats(int index) {
  const std::string chats = myData().GetChats() + MyPlayerData::ownedItemEntry(index);
  myData().UpdateUserData({{std::string(MyPlayerData::ChatsKey), chats}});
}

void PlayFabManager::UpdateBoughtEmojis(int index) {
  const std::string emoji = myData().GetEmoji() + MyPlayerData::ownedItemEntry(index);
  myData().UpdateUserData({{std::string(MyPlayerData::EmojiKey), emoji}});
}

// Started by the token step, which has waited for every sign-in write, so the
// record read back holds them all.
void PlayFabManager::getPlayerDataRequest() {
  services::BackendService* backend = services::ServiceHub::of(device()).backend;
  if (!backend) {
    device().log().error("Data updated error no backend service on this device");
    return;
  }
  backend->getUserData(
      PlayFabId,
      [this](const services::UserData& data) {
        myData() = MyPlayerData(MyPlayerData::Map(data.begin(), data.end()), true);
        startCoroutine(waitForMenu());
      },
      [this](const services::ServiceError& error) { device().log().error("Data updated error " + error.message); });
}

MyPlayerData& PlayFabManager::myData() { return match::GameManager::Instance().myPlayerData; }

engine::Task PlayFabManager::waitForMenu() {
  // Named before co_await: GCC 12 mishandles temporaries in a co_await expression.
  engine::WaitUntil signedIn = engine::waitUntil([this] { return isInMaster && isInLobby; }, kMenuWaitSeconds);
  co_await signedIn;
  device().scenes().loadScene("MenuScene");
}

void PlayFabManager::updateDisplayName() { sendDisplayName(0); }

// A refused name is asked again without end, spaced like a refused data write.
void PlayFabManager::sendDisplayName(int failures) {
  services::BackendService* backend = services::ServiceHub::of(device()).backend;
  if (!backend) {
    device().log().error("Playfab Error: no backend service on this device");
    return;
  }
  backend->updateDisplayName(
      PlayFabId,
      [this](const std::string& name) { device().log().info("Title Display name updated successfully " + name); },
      [this, failures](const services::ServiceError& error) {
        OnPlayFabError(error);
        invoke(kDisplayNameMethod, account::resendDelay(failures + 1), [this, failures] { sendDisplayName(failures + 1); });
      });
}

}  // namespace lobby
