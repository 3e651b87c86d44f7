// The main menu's buttons: rating, policy, social link and invitation,
// screenshot, user switch, name change and the rewarded video.
#include <string>
#include <string_view>

#include "account/connection_lost_controller.h"
#include "account/facebook_manager.h"
#include "account/player_name_check.h"
#include "account/stored_credentials.h"
#include "account/user_data_writes.h"
#include "ads/ad_mob_object_controller.h"
#include "config/menu_settings.h"
#include "config/static_strings.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/input_field.h"
#include "engine/log.h"
#include "engine/object_edits.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/scene_manager.h"
#include "engine/text.h"
#include "lobby/play_fab_manager.h"
#include "match/game_manager.h"
#include "services/ad_network.h"
#include "services/backend_service.h"
#include "services/chat_service.h"
#include "services/room_service.h"
#include "services/service_hub.h"
#include "services/social_network.h"
#include "shell/init_menu_script.h"

namespace shell {
namespace {

using config::StaticStrings;

// Coins given for the coins command, which is typed into the name dialog and recognised by
// changeUserName.
constexpr int kCoinsCommandReward = 1000000;

// Coins change only through PlayFabManager, which lives as long as the session.
void addCoins(engine::Device& device, int count) {
  // The manager is looked up when the coins arrive, not when the video or invitation began, so a
  // late reward goes to the session that is current then.
  if (lobby::PlayFabManager* manager = device.singleton<match::GameManager>().playfabManager) {
    manager->addCoinsRequest(count);
    return;
  }
  device.log().error("Menu: no session to add " + std::to_string(count) + " coins to");
}

// Needs no menu: a video may end after the menu was left, and its reward
// must not be lost then.
void rewardVideo(engine::Device& device, ShowResult result) {
  // There is no default branch, so a compiler that checks enum switches can point here when
  // ShowResult gets a new value.
  switch (result) {
    case ShowResult::Failed:
      device.log().error("The ad failed to be shown.");
      return;
    case ShowResult::Skipped:
      device.log().info("The ad was skipped before reaching the end.");
      return;
    case ShowResult::Finished:
      device.log().info("The ad was successfully shown.");
      addCoins(device, StaticStrings::rewardForVideoAd);
      return;
  }
}

}  // namespace

void InitMenuScript::QuitApp() {
  // Saved before leaving for the store page, so the mark holds even if the game is closed while
  // the player is away. showRatingPrompt reads it and then keeps rateWindow shut.
  device().prefs().setInt("GameRated", 1);
  device().prefs().save();
  device().platform().openUrl("market://details?id=" + std::string(StaticStrings::applicationId));
}

void InitMenuScript::openPolicy() {
  if (!device().platform().openUrl(config::MenuSettings::active().privacyPolicyUrl)) {
    device().log().warn("Privacy policy could not be opened");
  }
}

void InitMenuScript::LinkToFacebook() {
  if (account::FacebookManager* fb = device().singleton<match::GameManager>().facebookManager)
    fb->FBLinkAccount();
}

void InitMenuScript::InviteFbFriends() {
  engine::Device& d = device();
  services::SocialNetwork* social = services::ServiceHub::of(d).social;
  if (!social) {
    d.log().warn("Invitation: no social network");
    return;
  }
  // Both callbacks capture the device and not this menu, because the answer may come after the
  // menu was left; addCoins needs nothing but the device.
  social->appRequest(
      std::string(StaticStrings::facebookInviteMessage), {},
      [&d](const services::AppRequestResult& result) {
        d.log().info("Invitation answer: " +
                     (result.cancelled ? std::string("cancelled") : result.rawResult));
        // The reward is paid once per answer, however many friends the invitation went to.
        if (!result.cancelled) addCoins(d, StaticStrings::rewardCoinsForFriendInvite);
      },
      [&d](const services::ServiceError& error) { d.log().info("Invitation error: " + error.message); });
}

void InitMenuScript::TakeScreenshot() {
  // The file goes beside the preferences file, and its name is fixed, so every screenshot is sent
  // to the same path.
  const auto file = device().prefs().file().parent_path() / "TestScreenshot.png";
  if (!device().platform().screenshot(file)) device().log().warn("Screenshot not taken");
}

void InitMenuScript::showAdStore() { ads::AdMobObjectController::ShowAd(match::AdLocation::StoreWindow); }

void InitMenuScript::showFacebookFriends() {
  // The ad is asked for in either case; only the friends list needs a session.
  ads::AdMobObjectController::ShowAd(match::AdLocation::FacebookFriends);
  if (lobby::PlayFabManager* manager = device().singleton<match::GameManager>().playfabManager) {
    manager->GetPlayfabFriends();
  }
}

void InitMenuScript::showLeaderboards() {
  ads::AdMobObjectController::ShowAd(match::AdLocation::LeaderboardsWindow);
  if (lobby::PlayFabManager* manager = device().singleton<match::GameManager>().playfabManager) {
    manager->GetLeaderboards();
  }
}

// Writes of this account still being re-sent are dropped: after the switch
// they would land in the next account's record.
void InitMenuScript::switchUser() {
  // Signing out runs from the outside in: pending writes, the account's objects, the connections,
  // the stored credentials and then the data in memory. The login scene is loaded last, so that it
  // starts with nothing of the old account.
  engine::Device& d = device();
  match::GameManager& gm = d.singleton<match::GameManager>();
  services::ServiceHub& hub = services::ServiceHub::of(d);
  account::UserDataWrites::of(d).abandonAll();
  // The login scene makes the first two objects anew at each build and looks for the third by
  // name. Destroying all three here keeps a second manager from standing beside an old one.
  for (const std::string_view name :
       {std::string_view(lobby::PlayFabManager::kObjectName), account::FacebookManager::kObjectName,
        account::ConnectionLostController::kObjectName}) {
    if (engine::GameObject* object = d.find(name)) object->destroy();
  }
  gm.avatarMy.clear();
  if (hub.rooms) hub.rooms->disconnect();
  if (gm.chatClient) gm.chatClient->disconnect();
  // Cleared after the disconnect, so that later checks of chatClient do not find a closed
  // connection.
  gm.chatClient = nullptr;
  account::ClearPlayerPrefs::clear();
  // The whole record is replaced by a new one, so no key of the old account can stay behind in it.
  gm.myPlayerData = account::MyPlayerData();
  gm.resetAllData();
  d.scenes().loadScene("LoginSplash");
}

void InitMenuScript::showChangeDialog() {
  // A refusal from the last attempt is hidden before the dialog shows again.
  engine::show(tooShortText, false);
  engine::show(changeDialog, true);
}

// The coins command renames nobody; every other name must keep the name rule
// that all players' names keep, since others see it.
void InitMenuScript::changeUserName() {
  const std::string name = inputNewName ? inputNewName->text() : std::string();
  const config::MenuSettings& settings = config::MenuSettings::active();
  // Tested before the name rule, so the command text itself need not be a valid name.
  if (settings.coinsCommandEnabled && name == settings.coinsCommandText) {
    addCoins(device(), kCoinsCommandReward);
    engine::show(changeDialog, false);
    return;
  }
  if (const auto problem = account::playerNameProblem(name)) {
    engine::show(tooShortText, true);
    if (auto* text = tooShortText ? tooShortText->getComponent<engine::Text>() : nullptr)
      text->text = *problem;
    return;
  }
  // The dialog closes before the backend has answered. From here on a failure goes to the log and
  // no longer to the player.
  engine::show(tooShortText, false);
  engine::show(changeDialog, false);
  engine::Device& d = device();
  services::BackendService* backend = services::ServiceHub::of(d).backend;
  if (!backend) {
    d.log().error("Menu: no backend to rename the player");
    return;
  }
  // The weak pointer expires when this component is destroyed and its alive_ with it. The callback
  // tests that before it touches this; the bool inside is never read.
  std::weak_ptr<bool> alive = alive_;
  backend->updateDisplayName(
      backend->playerId(),
      [this, alive, name](const std::string&) {
        // Renaming takes two calls in a row: the user data is written only after the display name
        // was accepted, so a refused display name changes neither nameMy nor the label.
        if (!alive.expired()) writeNewName(name);
      },
      [&d](const services::ServiceError& error) {
        d.log().error("Title Display name updated error: " + error.code);
      });
}

// Written straight to the backend: the local record keeps its "PlayerName".
void InitMenuScript::writeNewName(const std::string& name) {
  engine::Device& d = device();
  services::BackendService* backend = services::ServiceHub::of(d).backend;
  if (!backend) return;
  std::weak_ptr<bool> alive = alive_;
  backend->updateUserData(
      {{"PlayerName", name}},
      [this, alive, &d, name] {
        // nameMy belongs to the session and is set even when the menu is gone. The label is
        // reached through this, so it has to wait for the alive check below.
        d.singleton<match::GameManager>().nameMy = name;
        if (alive.expired()) return;
        if (auto* text = playerName ? playerName->getComponent<engine::Text>() : nullptr) text->text = name;
      },
      [&d](const services::ServiceError& error) { d.log().error("Data updated error " + error.message); });
}

void InitMenuScript::ShowRewardedAd() {
  engine::Device& d = device();
  services::AdNetwork* video = services::ServiceHub::of(d).videoNetwork;
  if (!video) return;
  // A fetch that failed (no fill, a server down or silent) is not tried again on its own: the
  // tap asks for the next one, or no video would come until the game starts again.
  if (!video->isRewardedVideoReady(kRewardedPlacement)) {
    // This tap only starts the fetch; the video plays on a later tap, once it is ready.
    video->loadRewardedVideo(kRewardedPlacement);
    return;
  }
  video->showRewardedVideo(
      kRewardedPlacement,
      [&d](const services::RewardedVideoOutcome& outcome) {
        // Any outcome other than Finished counts as skipped, so only a video watched to its end
        // pays. Failures arrive through the error callback.
        rewardVideo(d, outcome == services::RewardedVideoOutcome::Finished ? ShowResult::Finished
                                                                           : ShowResult::Skipped);
      },
      [&d](const services::ServiceError&) { rewardVideo(d, ShowResult::Failed); });
}

// Shares rewardVideo with the callbacks of ShowRewardedAd, so both ways pay by the same rule.
void InitMenuScript::HandleShowResult(ShowResult result) { rewardVideo(device(), result); }

}  // namespace shell
