/*
 * Sets up the main menu when its scene opens and carries the player's table and game-type choices
 * to the match code. Start fills labels from the preferences, the configuration and GameManager,
 * hides entries that do not apply, and hands the scene's objects to GameManager through
 * registerInGameManager. The later methods mostly write to GameManager, whose type, tableNumber,
 * payoutCoins and offlineMode are the state they share, and then switch canvases or start a random
 * game.
 */
#include "shell/init_menu_script.h"

#include <charconv>
#include <string>

#include "ads/ad_mob_object_controller.h"
#include "ads/ads_manager.h"
#include "config/static_strings.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/object_edits.h"
#include "engine/prefs.h"
#include "engine/text.h"
#include "lobby/game_configration_controller.h"
#include "lobby/random_game.h"
#include "match/game_manager.h"

namespace shell {
namespace {

using config::StaticStrings;

// The menu's labels are Text components of its own objects.
void showText(engine::Text* text, const std::string& value) {
  if (text) text->text = value;
}

}  // namespace

// The cookies notice is the data-protection dialog: it stays due until the
// player answers it there, which marks it; a notice closed with the game
// unanswered comes back.
void InitMenuScript::Start() {
  engine::Prefs& prefs = device().prefs();
  const auto& gm = device().singleton<match::GameManager>();
  if (prefs.getInt("CookiesDialog") == 0) engine::show(CookiesDialog, true);
  if (ads::AdMobObjectController* house = ads::AdsManager::Instance().adsScript) house->LoadHouse();
  // The stored value works as a mute mark: 0 gives full volume, anything else silence.
  device().audioVolume = prefs.getInt(StaticStrings::SoundsKey) != 0 ? 0.0 : 1.0;
  showText(FacebookLinkReward,
           std::string("+ ").append(std::to_string(StaticStrings::CoinsForLinkToFacebook)));
  if (!StaticStrings::isFourPlayerModeEnabled) engine::show(FourPlayerMenuButton, false);
  registerInGameManager();
  const std::string videoReward = std::string("+").append(std::to_string(StaticStrings::rewardForVideoAd));
  showText(videoRewardText, videoReward);
  showText(videoRewardTextMenu, videoReward);
  if (auto* name = playerName ? playerName->getComponent<engine::Text>() : nullptr) name->text = gm.nameMy;
  // A player signed in through the social network has nothing left to link, so the button goes.
  if (prefs.getString("LoggedType") == "Facebook") engine::show(FacebookLinkButton, false);
  showText(FacebookInviteReward, std::to_string(StaticStrings::rewardCoinsForFriendInvite));
  if (auto* avatar = playerAvatar ? playerAvatar->getComponent<engine::Image>() : nullptr) {
    // With no picture known, the avatar keeps the one the scene gave it.
    if (!gm.avatarMy.empty()) avatar->picture = gm.avatarMy;
  }
  if (StaticStrings::hideCoinsTabInShop) engine::show(coinsTab, false);
  showText(rewardDialogText, "1 Video = " + std::to_string(StaticStrings::rewardForVideoAd) + " Coins");
  ads::AdMobObjectController::ShowAd(match::AdLocation::GameStart);
  showRatingPrompt();
}

// The menu's objects are made again with its scene, so GameManager needs new pointers at every
// Start. A reference added to GameManager has to be added here too, or it would still point into
// the previous menu.
void InitMenuScript::registerInGameManager() {
  auto& gm = device().singleton<match::GameManager>();
  gm.FacebookInviteFriendsButton = FacebookInviteFriendsButton;
  gm.FacebookLinkButton = FacebookLinkButton;
  gm.dialog = dialog;
  gm.tablesCanvas = tablesCanvas;
  gm.matchPlayerObject = matchPlayer;
  gm.backButtonMatchPlayers = backButtonMatchPlayers;
  gm.MatchPlayersCanvas = MatchPlayersCanvas;
  gm.myAvatarGameObject = playerAvatar;
  gm.myNameGameObject = playerName;
  gm.coinsTextMenu = coinsText;
  gm.coinsTextShop = coinsTextShop;
  gm.initMenuScript = this;
}

// Every eighth return to the menu (a match left adds one to "GamesPlayed")
// until the player has rated; counting on at once keeps the prompt from
// showing again before eight more matches.
void InitMenuScript::showRatingPrompt() {
  engine::Prefs& prefs = device().prefs();
  // The default of 1 matters: a missing count read as 0 would pass the test below and show the
  // prompt on a new install.
  const int gamesPlayed = prefs.getInt("GamesPlayed", 1);
  // The lowest three bits are zero only for multiples of eight: 8 and 16 pass, while 9 & 7 is 1
  // and returns.
  if ((gamesPlayed & 7) != 0 || prefs.getInt("GameRated") != 0) return;
  engine::show(rateWindow, true);
  prefs.setInt("GamesPlayed", gamesPlayed + 1);
  prefs.save();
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
  // Fee and table are stored before the start, so that they are in place when the random game
  // begins.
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
  // The whole text must be one number: "12" is taken, "12a" stops at the "a", and an empty text, a
  // leading space or a value too large for int is an error. A minus sign is accepted.
  if (ec != std::errc{} || end != label->text.data() + label->text.size()) {
    device().log().warn("Table number not read: " + label->text);
    return;
  }
  device().singleton<match::GameManager>().tableNumber = number;
}

void InitMenuScript::showSelectTableScene(bool) {
  const auto& gm = device().singleton<match::GameManager>();
  // offlineMode must be settled before this call, because the button is shown or hidden here once
  // and does not follow later changes.
  engine::show(onlineOnlyButton, !gm.offlineMode);
  engine::show(menuCanvas, false);
  engine::show(gameTitle, false);
  engine::show(tablesCanvas, true);
}

void InitMenuScript::backToMenuFromTableSelect() {
  // Leaving the table choice also ends offline mode, so the next visit offers the online button
  // again unless playOffline sets the mode anew.
  device().singleton<match::GameManager>().offlineMode = false;
  engine::show(tablesCanvas, false);
  engine::show(menuCanvas, true);
  engine::show(gameTitle, true);
}

void InitMenuScript::playOffline() {
  auto& gm = device().singleton<match::GameManager>();
  // Set before showSelectTableScene, which reads it to hide the online button.
  gm.offlineMode = true;
  gm.roomOwner = true;
  showSelectTableScene(false);
}

}  // namespace shell
