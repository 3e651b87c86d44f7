#pragma once

#include <memory>

#include "engine/component.h"

namespace engine {
class GameObject;
class InputField;
class Text;
}  // namespace engine

namespace lobby {
class GameConfigrationController;
}

namespace shell {

// How a rewarded video ended.
enum class ShowResult { Finished, Skipped, Failed };

// The main menu's controller: its set-up each time the menu opens, the
// menu's buttons (rating, policy, social link and invitation, screenshot,
// user switch, name change, rewarded video) and the table operations that
// lead to a match.
class InitMenuScript : public engine::Component {
 public:
  static constexpr const char* kRewardedPlacement = "rewardedVideo";

  // Scene references
  engine::GameObject* rateWindow = nullptr;
  engine::Text* FacebookLinkReward = nullptr;
  engine::Text* rewardDialogText = nullptr;
  engine::GameObject* FacebookLinkButton = nullptr;
  engine::GameObject* playerName = nullptr;
  engine::Text* videoRewardText = nullptr;
  engine::GameObject* playerAvatar = nullptr;
  engine::GameObject* menuCanvas = nullptr;
  engine::GameObject* gameTitle = nullptr;
  engine::GameObject* tablesCanvas = nullptr;
  engine::GameObject* matchPlayer = nullptr;
  engine::GameObject* backButtonMatchPlayers = nullptr;
  engine::GameObject* MatchPlayersCanvas = nullptr;
  engine::GameObject* changeDialog = nullptr;
  engine::InputField* inputNewName = nullptr;
  // Says why a new name was refused.
  engine::GameObject* tooShortText = nullptr;
  engine::GameObject* coinsText = nullptr;
  engine::GameObject* coinsTextShop = nullptr;
  engine::GameObject* coinsTab = nullptr;
  engine::GameObject* dialog = nullptr;
  engine::GameObject* CookiesDialog = nullptr;
  lobby::GameConfigrationController* GameConfigurationScreen = nullptr;
  engine::GameObject* FourPlayerMenuButton = nullptr;
  engine::Text* FacebookInviteReward = nullptr;
  engine::GameObject* FacebookInviteFriendsButton = nullptr;
  engine::Text* videoRewardTextMenu = nullptr;
  // The menu button that only makes sense online.
  engine::GameObject* onlineOnlyButton = nullptr;

  // The menu's set-up, each time the menu scene opens (after every match too).
  void Start() override;

  // Menu buttons (init_menu_actions.cpp)
  // The rating button: never asks again, opens the store page.
  void QuitApp();
  void openPolicy();
  void LinkToFacebook();
  // A social invitation; an accepted one earns the invitation reward.
  void InviteFbFriends();
  // Saves the screen as "TestScreenshot.png" in the device's data folder.
  void TakeScreenshot();
  void showAdStore();
  // The friends and leaderboard windows, each after its ad.
  void showFacebookFriends();
  void showLeaderboards();
  // Signs out completely and opens the login screen.
  void switchUser();
  void showChangeDialog();
  // Renames the player from inputNewName; a name that breaks the name rule is
  // refused with the reason, the dialog left open.
  void changeUserName();
  // Shows a rewarded video when the video network has one ready.
  void ShowRewardedAd();
  // A finished video earns its reward once; skipped or failed ones nothing.
  void HandleShowResult(ShowResult result);

  // Game type: 0 two players, 1 four players, 2 private room (others keep the
  // type); then the game-configuration screen and its ad.
  void ShowGameConfiguration(int index);

  // Tables
  void startQuickGame();
  void startQuickGameTableNumer(int tableNumer, int fee);
  // GameManager.tableNumber from the text of the object "TextTableNumber".
  void setTableNumber();
  void showSelectTableScene(bool unused);
  void backToMenuFromTableSelect();
  void playOffline();

 private:
  void registerInGameManager();
  void showRatingPrompt();
  // Writes the new name once the display name is the account id again.
  void writeNewName(const std::string& name);

  // Answers of remote calls check it: the menu may be gone by then.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace shell
