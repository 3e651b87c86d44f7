#include "shell/init_menu_script.h"

#include <charconv>

#include "ads/ad_mob_object_controller.h"
#include "ads/ads_manager.h"
#include "config/static_strings.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/text.h"
#include "lobby/game_configration_controller.h"
#include "lobby/random_game.h"
#include "match/game_manager.h"

namespace shell {

void InitMenuScript::Start() {
  auto& gm = device().singleton<match::GameManager>();
  gm.dialog = dialog;
  gm.tablesCanvas = tablesCanvas;
  gm.matchPlayerObject = matchPlayer;
  gm.backButtonMatchPlayers = backButtonMatchPlayers;
  gm.MatchPlayersCanvas = MatchPlayersCanvas;
  gm.initMenuScript = this;
  if (!config::StaticStrings::isFourPlayerModeEnabled && FourPlayerMenuButton != nullptr) {
    FourPlayerMenuButton->setActive(false);
  }
  // The menu's start: the house ad when the server lists it first, and the start's own ad.
  if (ads::AdMobObjectController* house = ads::AdsManager::Instance().adsScript) house->LoadHouse();
  ads::AdMobObjectController::ShowAd(match::AdLocation::GameStart);
}

void InitMenuScript::ShowGameConfiguration(int index) {
  auto& gm = device().singleton<match::GameManager>();
  if (index == 0) gm.type = match::MyGameType::TwoPlayer;
  if (index == 1) gm.type = match::MyGameType::FourPlayer;
  if (index == 2) gm.type = match::MyGameType::Private;
  if (GameConfigurationScreen != nullptr) GameConfigurationScreen->Show();
  ads::AdMobObjectController::ShowAd(match::AdLocation::GamePropertiesWindow);
}

void InitMenuScript::startQuickGame() { lobby::startRandomGame(device()); }

void InitMenuScript::startQuickGameTableNumer(int tableNumer, int fee) {
  auto& gm = device().singleton<match::GameManager>();
  gm.payoutCoins = fee;
  gm.tableNumber = tableNumer;
  lobby::startRandomGame(device());
}

// A text that is no number leaves the table as it was.
void InitMenuScript::setTableNumber() {
  engine::GameObject* object = device().find("TextTableNumber");
  auto* label = object != nullptr ? object->getComponent<engine::Text>() : nullptr;
  if (label == nullptr) return;
  int number = 0;
  const auto [end, ec] = std::from_chars(label->text.data(), label->text.data() + label->text.size(), number);
  if (ec != std::errc{} || end != label->text.data() + label->text.size()) {
    device().log().warn("Table number not read: " + label->text);
    return;
  }
  device().singleton<match::GameManager>().tableNumber = number;
}

void InitMenuScript::showSelectTableScene(bool) {
  const auto& gm = device().singleton<match::GameManager>();
  if (onlineOnlyButton != nullptr) onlineOnlyButton->setActive(!gm.offlineMode);
  if (menuCanvas != nullptr) menuCanvas->setActive(false);
  if (gameTitle != nullptr) gameTitle->setActive(false);
  if (tablesCanvas != nullptr) tablesCanvas->setActive(true);
}

void InitMenuScript::backToMenuFromTableSelect() {
  device().singleton<match::GameManager>().offlineMode = false;
  if (tablesCanvas != nullptr) tablesCanvas->setActive(false);
  if (menuCanvas != nullptr) menuCanvas->setActive(true);
  if (gameTitle != nullptr) gameTitle->setActive(true);
}

void InitMenuScript::playOffline() {
  auto& gm = device().singleton<match::GameManager>();
  gm.offlineMode = true;
  gm.roomOwner = true;
  showSelectTableScene(false);
}

}  // namespace shell
