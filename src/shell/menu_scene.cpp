/*
 * Assembles the whole main menu under one root and connects its parts. The top bar and the button
 * row come first, then buildMenuLobby supplies the InitMenuScript that most later steps fill in or
 * call. After that come the windows, then the taps that open them, and last the dialogs that must
 * lie over everything. The order of calls is therefore part of the layout: later siblings cover
 * earlier ones, and several steps look up objects by path that an earlier step created.
 */
#include "shell/menu_scene.h"

#include <functional>
#include <string>
#include <string_view>

#include "account/player_card.h"
#include "account/player_info_controller.h"
#include "config/menu_settings.h"
#include "economy/coin_format.h"
#include "economy/fortune_wheel_manager.h"
#include "economy/fortune_wheel_window.h"
#include "economy/shop_window.h"
#include "economy/update_coins_frame_value.h"
#include "economy/wheel_clock.h"
#include "engine/animator.h"
#include "engine/button.h"
#include "engine/canvas.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/text.h"
#include "match/game_manager.h"
#include "services/backend_service.h"
#include "services/service_hub.h"
#include "shell/edit_profile_controller.h"
#include "shell/gdpr_controller.h"
#include "shell/init_menu_script.h"
#include "shell/invite_reward_text_script.h"
#include "shell/menu_dialogs.h"
#include "shell/menu_effect.h"
#include "shell/menu_lobby_builder.h"
#include "shell/profile_windows.h"
#include "engine/scene_widgets.h"
#include "shell/settings_window.h"
#include "shell/settings_window_controller.h"
#include "shell/window_transition_controller.h"

namespace shell {
namespace {

using engine::GameObject;
using engine::Vec2;
namespace w = engine::widgets;


constexpr Vec2 kMenuSmallButton{230, 140};
constexpr Vec2 kMenuWideButton{500, 130};
constexpr double kTransitionSeconds = 0.25;
constexpr engine::Color kEditBlue{0.18, 0.45, 0.93, 1};

// Pointers to the parts of the top bar that buildMenuScene hands on to the menu script, the
// profile editor and the tap listeners.
struct TopBar {
  GameObject* avatar = nullptr;
  GameObject* name = nullptr;
  GameObject* coins = nullptr;
  engine::Button* avatarButton = nullptr;
  engine::Button* editName = nullptr;
};

// The player's picture (a tap opens his card), name (the pencil renames) and
// balance, which follows the coins.
TopBar buildTopBar(GameObject& root) {
  // Name and picture are read once, while the bar is built. Later changes reach them through the
  // pointers in TopBar, which the InitMenuScript and the profile editor receive.
  match::GameManager& gm = match::GameManager::Instance();
  TopBar bar;
  GameObject& panel = w::picture(root, "TopBar", "top_bar", {0, 860}, {1080, 200});
  bar.avatar = &w::picture(panel, "PlayerAvatar", gm.avatarMy, {-430, 0}, {160, 160});
  bar.avatarButton = &bar.avatar->addComponent<engine::Button>();
  bar.name = &w::label(panel, "PlayerName", gm.nameMy, {-130, 0}, {400, 80}, 48, w::kLightText).gameObject();
  bar.editName = &w::button(panel, "EditNameButton", "button_round", "Aa", {110, 0}, {80, 80}, 30);
  bar.editName->gameObject().getComponent<engine::Image>()->tint = kEditBlue;
  w::picture(panel, "CoinIcon", "coin", {230, 0}, {80, 80});
  engine::Text& coins = w::label(panel, "CoinsText", economy::coinFormat(gm.myPlayerData.GetCoins()),
                                 {390, 0}, {220, 80}, 48, w::kLightText);
  coins.gameObject().addComponent<economy::UpdateCoinsFrameValue>();
  bar.coins = &coins.gameObject();
  return bar;
}

// A button with a reward label under its caption; returns the label.
engine::Text& rewardLabel(engine::Button& button, Vec2 size) {
  // Places the 40-high label just inside the button's lower edge: a button 130 high gives y = -41,
  // so the label ends 4 units above the edge at -65. The text starts empty, to be filled through
  // the returned reference.
  return w::label(button.gameObject(), "Reward", "", {0, -size.y / 2 + 24}, {size.x, 40}, 30, w::kLightText);
}

// A twinkle over a corner of a button, started at a random moment.
void addSparkle(GameObject& parent, std::string name, Vec2 at) {
  GameObject& sparkle = w::picture(parent, std::move(name), "sparkle", at, {70, 70});
  // MenuEffect plays the state by this name, so both must match; its random speed scales the
  // one-second length given here.
  sparkle.addComponent<engine::Animator>().addState("Menu_Effect", 1.0);
  sparkle.addComponent<MenuEffect>();
}

// Shown windows come in with "ShowScreen"; a close plays "HideScreen", whose
// end hides the window.
void addTransition(GameObject& window) {
  // Call this only after the window is fully built, because the close button is looked up among
  // its children. A window without one still gets both animations but keeps no animated way to
  // close from here.
  auto& animator = window.addComponent<engine::Animator>();
  auto& transition = window.addComponent<WindowTransitionController>();
  animator.addState("ShowScreen", kTransitionSeconds);
  // The window is deactivated in the callback at the end of the animation; doing it earlier would
  // cut the closing movement short.
  animator.addState("HideScreen", kTransitionSeconds, [&transition] { transition.DisableGameObject(); });
  transition.animator = &animator;
  if (GameObject* close = window.child("CloseButton")) {
    if (auto* button = close->getComponent<engine::Button>()) {
      // The builder's own listener has to go first: one that hides the window at once would leave
      // HideScreen nothing to show.
      button->removeAllListeners();
      button->addListener([&transition] { transition.HideScreen(); });
    }
  }
}

// Adds to whatever the button already does, unlike rebind, and ignores a null button, which
// buttonOf can return.
void onMenuTap(engine::Button* button, std::function<void()> action) {
  if (button) button->addListener(std::move(action));
}

// The menu's own action in place of what a builder bound to the button.
void rebind(GameObject& root, std::string_view path, std::function<void()> action) {
  // A path that is not found, or an object without a Button, leaves everything as it was, with no
  // error.
  GameObject* object = root.findPath(path);
  auto* button = object ? object->getComponent<engine::Button>() : nullptr;
  if (!button) return;
  button->removeAllListeners();
  button->addListener(std::move(action));
}

engine::Button* buttonOf(GameObject& object) { return object.getComponent<engine::Button>(); }

// The server's clock for the wheel's wait, so that setting the phone's clock
// forward gives no free spins.
void useServerClockForTheWheel(engine::Device& device) {
  economy::WheelClock::of(device).setSource(
      [&device](economy::WheelClock::Answer ok, economy::WheelClock::Failure err) {
        // The backend is looked up at each request rather than when the source is set, so one
        // registered later is still found. Without one the request fails at once instead of
        // leaving the wheel waiting.
        services::BackendService* backend = services::ServiceHub::of(device).backend;
        if (!backend) {
          err("no backend");
          return;
        }
        // The answer may arrive after this function has returned, so both callbacks are copied
        // into the lambdas. The server replies in Unix seconds, which are converted to the ticks
        // that WheelClock works with.
        backend->getServerTime(
            [ok](const std::int64_t& unixSeconds) { ok(economy::WheelClock::ticksOfUnixTime(unixSeconds)); },
            [err](const services::ServiceError& error) { err(error.message); });
      });
}

}  // namespace

void buildMenuScene(engine::Device& device, GameObject& root) {
  root.rect().size = engine::kCanvasSize;
  useServerClockForTheWheel(device);
  w::picture(root, "Background", "background", {0, 0}, engine::kCanvasSize);
  const TopBar bar = buildTopBar(root);

  // The names of this panel and its VideoButton are part of a contract: buildVideoRewardDialog
  // finds the button as "MenuButtons/VideoButton", so both must exist before that call.
  GameObject& buttons = w::panel(root, "MenuButtons", {0, 560}, {1080, 340});
  engine::Button& shopButton =
      w::button(buttons, "ShopButton", "button_yellow", "Shop", {-375, 80}, kMenuSmallButton, 40);
  engine::Button& wheelButton =
      w::button(buttons, "WheelButton", "button_green", "Wheel", {-125, 80}, kMenuSmallButton, 40);
  engine::Button& videoButton =
      w::button(buttons, "VideoButton", "button_blue", "Video", {125, 80}, kMenuSmallButton, 40);
  engine::Button& settingsButton =
      w::button(buttons, "SettingsButton", "button_grey", "Settings", {375, 80}, kMenuSmallButton, 36);
  engine::Button& inviteButton = w::button(buttons, "InviteFriendsButton", "button_blue", "Invite friends",
                                           {-270, -90}, kMenuWideButton, 40);
  engine::Text& inviteReward = rewardLabel(inviteButton, kMenuWideButton);
  w::label(inviteButton.gameObject(), "EarnText", "", {0, 40}, {kMenuWideButton.x, 40}, 28, w::kLightText)
      .gameObject()
      .addComponent<InviteRewardTextScript>();
  engine::Button& linkButton =
      w::button(buttons, "LinkFacebookButton", "button_blue", "Link account", {270, -90}, kMenuWideButton, 40);
  addSparkle(buttons, "Sparkle0", {-20, 145});
  addSparkle(buttons, "Sparkle1", {480, -30});

  // Everything below that takes the menu depends on this call. With nullptr as the panel, the
  // game-type buttons serve as the menu canvas.
  InitMenuScript& menu = buildMenuLobby(root, nullptr);
  menu.gameTitle = &buttons;
  menu.playerAvatar = bar.avatar;
  menu.playerName = bar.name;
  menu.coinsText = bar.coins;
  menu.FacebookInviteFriendsButton = &inviteButton.gameObject();
  menu.FacebookInviteReward = &inviteReward;
  menu.FacebookLinkButton = &linkButton.gameObject();
  menu.FacebookLinkReward = &rewardLabel(linkButton, kMenuWideButton);
  menu.videoRewardTextMenu = &rewardLabel(videoButton, kMenuSmallButton);

  GameObject& shop = economy::buildShopWindow(root);
  // Shop, wheel and settings windows get the animated close; the profile editor and the small
  // dialogs do not, so their close buttons hide them directly.
  addTransition(shop);
  menu.coinsTab = shop.findPath("Tabs/CoinsTab");
  menu.coinsTextShop = shop.findPath("CoinsFrame/Value");
  economy::FortuneWheelManager& wheel = economy::buildFortuneWheelWindow(root);
  addTransition(wheel.gameObject());
  SettingsWindowController& settings = buildSettingsWindow(root);
  addTransition(settings.gameObject());
  addSettingsActions(settings.gameObject(), menu);
  // The editor gets the top bar's own name and picture objects, so it can update the bar without
  // knowing how it is built.
  EditProfileController& editor = buildProfileEditor(root, bar.name, bar.avatar);
  account::PlayerInfoController& card = account::buildPlayerCard(root);
  buildChangeNameDialog(root, menu);
  buildVideoRewardDialog(root, menu);

  onMenuTap(&shopButton, [&menu, &shop] {
    menu.showAdStore();
    shop.setActive(true);
  });
  onMenuTap(&wheelButton, [&wheel] { wheel.gameObject().setActive(true); });
  onMenuTap(&settingsButton, [&settings] { settings.gameObject().setActive(true); });
  onMenuTap(&inviteButton, [&menu] { menu.InviteFbFriends(); });
  onMenuTap(&linkButton, [&menu] { menu.LinkToFacebook(); });
  // These two buttons come from builders called above and may already have listeners. Running
  // rebind before those builders would find nothing and silently leave the buttons without the
  // menu's actions.
  rebind(root, "FriendsButton", [&menu] { menu.showFacebookFriends(); });
  rebind(root, "LeaderboardsButton", [&menu] { menu.showLeaderboards(); });
  onMenuTap(bar.avatarButton, [&card] { card.ShowPlayerInfo(0); });
  onMenuTap(bar.editName, [&menu] { menu.showChangeDialog(); });
  // The card is hidden before the editor opens, so the two are not shown together. The card must
  // have its editProfileButton set by now, since the pointer is dereferenced here.
  onMenuTap(buttonOf(*card.editProfileButton), [&card, &editor] {
    card.window->setActive(false);
    editor.gameObject().setActive(true);
  });

  // Dialogs over every window: the coins that do not suffice for a purchase,
  // the rating prompt, and the data-protection notice on top.
  if (menu.dialog) menu.dialog->setAsLastSibling();
  buildRateWindow(root, menu);
  GDPR_Controller& gdpr = buildDataProtectionDialog(root, config::MenuSettings::active().privacyPolicyUrl);
  menu.CookiesDialog = gdpr.CookiesDialog;
}

}  // namespace shell
