/*
 * Builds the login screen with its three dialogs and creates the managers that run them. The build
 * functions make the widgets and return the pointers the managers need in small structs;
 * buildLoginSplashScene copies these into StartScriptController, PlayFabManager and
 * FacebookManager, and binds the buttons last, when both managers exist. Widgets hang under the
 * scene's root, while the managers get roots of their own. The ensure functions first look for
 * what an earlier visit left, and build only if there is nothing.
 */
#include "shell/login_splash_scene.h"

#include <string>

#include "account/connection_lost_controller.h"
#include "account/facebook_manager.h"
#include "account/start_script_controller.h"
#include "account/static_game_variables_controller.h"
#include "ads/ad_mob_object_controller.h"
#include "ads/ads_manager.h"
#include "ads/ads_scene.h"
#include "engine/canvas.h"
#include "engine/button.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/text.h"
#include "lobby/play_fab_manager.h"
#include "engine/scene_widgets.h"

namespace shell {
namespace {

using engine::GameObject;
using engine::Vec2;
namespace w = engine::widgets;

// Sizes are width and height in the same units as engine::kCanvasSize.
constexpr Vec2 kWideButton{720, 180};
constexpr Vec2 kDialogButton{560, 140};
constexpr Vec2 kInput{750, 150};
constexpr const char* kInputPicture = "input_field";
constexpr Vec2 kCloseButton{110, 110};
constexpr int kButtonFont = 44;
constexpr int kTitleFont = 60;
constexpr int kMessageFont = 36;

// The objects of the login screen the managers are wired to.
struct LoginScreen {
  GameObject* splash = nullptr;
  GameObject* login = nullptr;
  GameObject* socialButton = nullptr;
  GameObject* guestButton = nullptr;
  engine::Text* socialReward = nullptr;
  engine::Text* guestReward = nullptr;
};

// The dialog pointer is the outer object that is shown and hidden; the inputs and the message lie
// on its inner panel. The struct only carries pointers from the build to the wiring.
struct EmailDialog {
  GameObject* dialog = nullptr;
  engine::InputField* email = nullptr;
  engine::InputField* password = nullptr;
  GameObject* invalid = nullptr;
};

// Same layout as EmailDialog, with the nickname as a third input.
struct RegisterDialog {
  GameObject* dialog = nullptr;
  engine::InputField* email = nullptr;
  engine::InputField* password = nullptr;
  engine::InputField* nickname = nullptr;
  GameObject* invalid = nullptr;
};

// Holds one input only; information is the line in which the player is told how the reset went.
struct ResetDialog {
  GameObject* dialog = nullptr;
  engine::InputField* email = nullptr;
  GameObject* information = nullptr;
};

// Makes a message line that starts hidden and empty. The object is returned, not its Text, because
// the whole line is switched on and off.
GameObject& hiddenMessage(GameObject& parent, std::string name, Vec2 at, engine::Color colour) {
  GameObject& object = w::label(parent, std::move(name), "", at, {860, 90}, kMessageFont, colour).gameObject();
  object.setActive(false);
  return object;
}

// Returns the outer object, which covers the whole canvas and is the one to show or hide. Widgets
// belong on its inner "Panel", reached through panelOf.
GameObject& dialogPanel(GameObject& root, std::string name, std::string title, double height) {
  GameObject& dialog = w::panel(root, std::move(name), {0, 0}, engine::kCanvasSize);
  w::picture(dialog, "Dim", "dim", {0, 0}, engine::kCanvasSize);
  GameObject& panel = w::picture(dialog, "Panel", "panel", {0, 0}, {960, height});
  // Positions count from the panel's centre, so the title sits 90 below the top edge at any
  // height: 535 for a panel of 1250, 310 for one of 800.
  w::label(panel, "Title", std::move(title), {0, height / 2 - 90}, {800, 90}, kTitleFont, w::kDarkText);
  dialog.setActive(false);
  return dialog;
}

// Works only on dialogs made by dialogPanel: the child is used without a null check, so "Panel"
// must keep its name.
GameObject& panelOf(GameObject& dialog) { return *dialog.child("Panel"); }

// The coins a sign-in brings, at the right end of its button after a coin
// (hidden with them), the button's own label moved clear (a long one wraps).
engine::Text& rewardOf(GameObject& button) {
  // Label and coin just miss each other: the label is 520 wide around -80 and ends at 180, while
  // the coin is 56 wide around 290 - 80 = 210 and starts at 182. A wider label or a longer reward
  // box needs both moved.
  GameObject& label = *button.child("Label");
  label.rect().anchoredPosition = {-80, 0};
  label.rect().size = {520, 160};
  engine::Text& reward = w::label(button, "Reward", "", {290, 0}, {130, 60}, 34, w::kLightText);
  w::picture(reward.gameObject(), "Coin", "coin", {-80, 0}, {56, 56});
  return reward;
}

LoginScreen buildLoginScreen(GameObject& root) {
  LoginScreen screen;
  GameObject& splash = w::panel(root, "SplashCanvas", {0, 0}, engine::kCanvasSize);
  w::picture(splash, "Logo", "logo", {0, 250}, {800, 400});
  w::label(splash, "LoadingText", "Signing in…", {0, -350}, {800, 80}, 48, w::kLightText);
  // Only the splash is switched off here. StartScriptController and FacebookManager get both
  // canvases, so either can change from one to the other.
  splash.setActive(false);
  screen.splash = &splash;

  GameObject& login = w::panel(root, "LoginCanvas", {0, 0}, engine::kCanvasSize);
  w::picture(login, "Logo", "logo", {0, 520}, {760, 380});
  screen.socialButton =
      &w::button(login, "FbLoginButton", "button_blue", "Sign in with social network", {0, -80}, kWideButton,
                 kButtonFont)
           .gameObject();
  screen.socialReward = &rewardOf(*screen.socialButton);
  screen.guestButton =
      &w::button(login, "GuestLoginButton", "button_green", "Play as guest", {0, -290}, kWideButton, kButtonFont)
           .gameObject();
  screen.guestReward = &rewardOf(*screen.guestButton);
  w::button(login, "EmailLoginButton", "button_yellow", "Sign in with e-mail", {0, -500}, kWideButton, kButtonFont);
  screen.login = &login;
  return screen;
}

// The object names given to the buttons here are the ones buildLoginSplashScene looks up to bind
// them; rename them in both places.
EmailDialog buildEmailDialog(GameObject& root) {
  EmailDialog d;
  d.dialog = &dialogPanel(root, "IdLoginDialog", "Sign in with e-mail", 1250);
  GameObject& panel = panelOf(*d.dialog);
  d.email = &w::input(panel, "EmailInput", kInputPicture, "E-mail", {0, 330}, kInput);
  d.password = &w::input(panel, "PasswordInput", kInputPicture, "Password", {0, 150}, kInput);
  d.password->masked = true;
  d.invalid = &hiddenMessage(panel, "InvalidText", {0, 30}, w::kErrorText);
  // This message has one fixed text, set here; the lines of the other two dialogs start empty. The
  // Text is sure to exist, because hiddenMessage made the object as a label.
  d.invalid->getComponent<engine::Text>()->text = "Invalid e-mail or password";
  w::button(panel, "LoginButton", "button_green", "Sign in", {0, -110}, kDialogButton, kButtonFont);
  w::button(panel, "RegisterButton", "button_blue", "Create an account", {0, -280}, kDialogButton, 40);
  w::button(panel, "ForgotPasswordButton", "button_grey", "Forgot your password?", {0, -440}, {480, 120}, 34);
  // The close button sits 70 below the panel's top edge: 1250 / 2 - 70 = 555. In the reset dialog,
  // which is 800 high, the same rule gives 330.
  w::button(panel, "CloseButton", "icon_close", "", {410, 555}, kCloseButton, kButtonFont);
  return d;
}

RegisterDialog buildRegisterDialog(GameObject& root) {
  RegisterDialog d;
  d.dialog = &dialogPanel(root, "IdRegisterDialog", "Create an account", 1250);
  GameObject& panel = panelOf(*d.dialog);
  d.email = &w::input(panel, "EmailInput", kInputPicture, "E-mail", {0, 330}, kInput);
  // The placeholder tells the player the length rule, so it has to change whenever that rule does.
  d.password =
      &w::input(panel, "PasswordInput", kInputPicture, "Password (6 characters or more)", {0, 150}, kInput);
  d.password->masked = true;
  d.nickname = &w::input(panel, "NicknameInput", kInputPicture, "Nickname", {0, -30}, kInput);
  d.invalid = &hiddenMessage(panel, "InvalidText", {0, -150}, w::kErrorText);
  w::button(panel, "RegisterButton", "button_green", "Create account", {0, -320}, kDialogButton, kButtonFont);
  w::button(panel, "CloseButton", "icon_close", "", {410, 555}, kCloseButton, kButtonFont);
  return d;
}

ResetDialog buildResetDialog(GameObject& root) {
  ResetDialog d;
  d.dialog = &dialogPanel(root, "ForgetPasswordDialog", "Reset your password", 800);
  GameObject& panel = panelOf(*d.dialog);
  d.email = &w::input(panel, "EmailInput", kInputPicture, "E-mail", {0, 130}, kInput);
  d.information = &hiddenMessage(panel, "InformationText", {0, 0}, w::kDarkText);
  w::button(panel, "SendButton", "button_green", "Send reset mail", {0, -150}, kDialogButton, kButtonFont);
  w::button(panel, "CloseButton", "icon_close", "", {410, 330}, kCloseButton, kButtonFont);
  return d;
}

// Objects that live for the whole process are made by the first start scene
// only; later loads find them.
// The ad objects live for the whole process under one holder kept across scene loads; a later
// visit of the start scene makes none, so one set draws every ad.
void ensureAdObjects(engine::Device& device) {
  // adsScript is the mark that the set exists. InitMenuScript::Start reads the same pointer to
  // load the house ad.
  if (ads::AdsManager::Instance().adsScript != nullptr) return;
  GameObject& holder = device.createRoot("DialogGUIController");
  // The holder is a root of its own and takes no size from the login scene, so it gets the canvas
  // size before the ads are built under it.
  holder.rect().size = engine::kCanvasSize;
  device.dontDestroyOnLoad(holder);
  ads::buildAdObjects(holder).Init();
}

void ensureStaticVariables(engine::Device& device) {
  // The object is known by its name alone: EditProfileController::Start finds it the same way to
  // list the avatars.
  if (device.find(account::StaticGameVariablesController::kObjectName)) return;
  device.createRoot(std::string(account::StaticGameVariablesController::kObjectName))
      .addComponent<account::StaticGameVariablesController>();
}

account::ConnectionLostController& ensureConnectionLost(engine::Device& device) {
  // An object with this name must carry the controller, since the component is used without a null
  // check. After InitMenuScript::switchUser has destroyed it, the next visit builds it again.
  if (GameObject* existing = device.find(account::ConnectionLostController::kObjectName)) {
    return *existing->getComponent<account::ConnectionLostController>();
  }
  GameObject& holder = device.createRoot(std::string(account::ConnectionLostController::kObjectName));
  auto& controller = holder.addComponent<account::ConnectionLostController>();
  GameObject& canvas = w::panel(holder, "Canvas", {0, 0}, engine::kCanvasSize);
  w::picture(canvas, "Dim", "dim", {0, 0}, engine::kCanvasSize);
  GameObject& panel = w::picture(canvas, "Panel", "panel", {0, 0}, {900, 640});
  w::label(panel, "Title", "No connection", {0, 220}, {800, 90}, kTitleFont, w::kDarkText);
  w::label(panel, "Message", "Check your internet connection and start the game again.", {0, 60}, {800, 160},
           kMessageFont, w::kDarkText);
  // The listener may hold the controller by reference because the button hangs under the
  // controller's own holder.
  w::button(panel, "QuitButton", "button_green", "Quit", {0, -190}, kDialogButton, kButtonFont)
      .addListener([&controller] { controller.closeApp(); });
  // Only the canvas is hidden, not the holder, so the controller stays active while nothing is
  // shown and can bring the canvas up through its pointer.
  canvas.setActive(false);
  controller.canvas = &canvas;
  return controller;
}

// Both lookups are used without a check, so the path must name an existing object with a Button. A
// name changed in a build function and not here fails as soon as the scene is built.
void onTap(GameObject& parent, std::string_view path, std::function<void()> action) {
  parent.findPath(path)->getComponent<engine::Button>()->addListener(std::move(action));
}

}  // namespace

void buildLoginSplashScene(engine::Device& device, GameObject& root) {
  root.rect().size = engine::kCanvasSize;
  w::picture(root, "Background", "background", {0, 0}, engine::kCanvasSize);
  const LoginScreen screen = buildLoginScreen(root);
  const EmailDialog email = buildEmailDialog(root);
  const RegisterDialog reg = buildRegisterDialog(root);
  const ResetDialog reset = buildResetDialog(root);

  // Hangs under root, unlike the managers below, and so belongs to this scene.
  auto& start = root.addChild("StartScript").addComponent<account::StartScriptController>();
  start.splashCanvas = screen.splash;
  start.LoginCanvas = screen.login;
  start.fbLoginCoinText = screen.socialReward;
  start.guestLoginCoinText = screen.guestReward;

  ensureStaticVariables(device);
  ensureConnectionLost(device);
  ensureAdObjects(device);
  // Made without looking for an old one, unlike the objects above, so each build adds a manager.
  // InitMenuScript::switchUser destroys the previous one before it loads "LoginSplash".
  auto& manager = device.createRoot(lobby::PlayFabManager::kObjectName).addComponent<lobby::PlayFabManager>();
  // These pointers lead to widgets of this scene, while the manager lives on after it, so they may
  // be used only as long as the login scene is there.
  manager.loginEmail = email.email;
  manager.loginPassword = email.password;
  manager.loginInvalidEmailorPassword = email.invalid;
  manager.loginCanvas = email.dialog;
  manager.regiterEmail = reg.email;
  manager.registerPassword = reg.password;
  manager.registerNickname = reg.nickname;
  manager.registerInvalidInput = reg.invalid;
  manager.registerCanvas = reg.dialog;
  manager.resetPasswordEmail = reset.email;
  manager.resetPasswordInformationText = reset.information;

  auto& fb = device.createRoot(std::string(account::FacebookManager::kObjectName))
                 .addComponent<account::FacebookManager>();
  // FacebookManager gets the same inputs and messages as PlayFabManager, so what one of them
  // writes there the other sees. It also gets the canvases and all three dialogs, since it opens
  // and closes them.
  fb.facebookLoginButton = screen.socialButton;
  fb.guestLoginButton = screen.guestButton;
  fb.splashCanvas = screen.splash;
  fb.loginCanvas = screen.login;
  fb.idLoginDialog = email.dialog;
  fb.idRegisterDialog = reg.dialog;
  fb.forgetPasswordDialog = reset.dialog;
  fb.loginEmail = email.email;
  fb.loginPassword = email.password;
  fb.loginInvalidEmailorPassword = email.invalid;
  fb.regiterEmail = reg.email;
  fb.registerPassword = reg.password;
  fb.registerNickname = reg.nickname;
  fb.registerInvalidInput = reg.invalid;
  fb.resetPasswordEmail = reset.email;
  fb.resetPasswordInformationText = reset.information;

  // Buttons reach the managers by their fixed names, as the scene's own
  // bindings would: the managers outlive this scene.
  onTap(*screen.login, "FbLoginButton", [&fb] { fb.FBLoginWithoutLink(); });
  onTap(*screen.login, "GuestLoginButton", [&fb] { fb.GuestLogin(); });
  onTap(*screen.login, "EmailLoginButton", [&fb] { fb.IDLoginButtonPressed(); });
  // Each dialog is searched from its own panel because names repeat: every panel has a
  // "CloseButton", and "RegisterButton" opens the register dialog here but creates the account
  // there.
  GameObject& emailPanel = panelOf(*email.dialog);
  // The taps are divided by task: signing in by e-mail, creating an account and sending the reset
  // mail go to PlayFabManager, opening and closing dialogs to FacebookManager.
  onTap(emailPanel, "LoginButton", [&manager] { manager.LoginWithEmailAccount(); });
  onTap(emailPanel, "RegisterButton", [&fb] { fb.showRegisterDialog(); });
  onTap(emailPanel, "ForgotPasswordButton", [&fb] { fb.showForgetPasswordDialog(); });
  onTap(emailPanel, "CloseButton", [&fb] { fb.CloseLoginDialog(); });
  GameObject& registerPanel = panelOf(*reg.dialog);
  onTap(registerPanel, "RegisterButton", [&manager] { manager.RegisterNewAccountWithID(); });
  onTap(registerPanel, "CloseButton", [&fb] { fb.CloseRegisterDialog(); });
  GameObject& resetPanel = panelOf(*reset.dialog);
  onTap(resetPanel, "SendButton", [&manager] { manager.resetPassword(); });
  onTap(resetPanel, "CloseButton", [&fb] { fb.CloseForgetPasswordDialog(); });
}

}  // namespace shell
