/*
 * Builds the change-name, free-coins and rating dialogs and adds three menu actions to the
 * settings window. The dialogs share one shape: menuDialogPanel makes a hidden full-screen holder,
 * the builder fills the panel inside it, and switching the holder on or off takes the dimming and
 * the panel along. Button listeners hide that holder, call the InitMenuScript, or do both; the
 * script gets pointers to the parts it needs. The listeners keep references to the menu and the
 * dialog, so both must live as long as the buttons.
 */
#include "shell/menu_dialogs.h"

#include "engine/button.h"
#include "engine/canvas.h"
#include "engine/game_object.h"
#include "engine/input_field.h"
#include "engine/text.h"
#include "shell/init_menu_script.h"
#include "engine/scene_widgets.h"

namespace shell {
namespace {

using engine::GameObject;
using engine::Vec2;
namespace w = engine::widgets;

constexpr Vec2 kMenuDialogButton{380, 120};
constexpr int kMenuDialogFont = 40;

// A dimmed full-screen holder with a panel and its title; returns the panel.
GameObject& menuDialogPanel(GameObject& root, const char* name, const char* title, double height) {
  // The holder, not the returned panel, is the object to show and hide; the builders reach it
  // through panel.parent(). The title's place follows from the height: 700 puts it at y = 270, 600
  // at y = 220.
  GameObject& dialog = w::panel(root, name, {0, 0}, engine::kCanvasSize);
  w::picture(dialog, "Dim", "dim", {0, 0}, engine::kCanvasSize);
  GameObject& panel = w::picture(dialog, "Panel", "panel", {0, 0}, {960, height});
  w::label(panel, "Title", title, {0, height / 2 - 80}, {860, 90}, 56, w::kDarkText);
  dialog.setActive(false);
  return panel;
}

engine::Button& menuDialogClose(GameObject& panel, GameObject& dialog, double height) {
  engine::Button& close =
      w::button(panel, "CloseButton", "button_red", "X", {400, height / 2 - 60}, {100, 100}, 44);
  close.addListener([&dialog] { dialog.setActive(false); });
  return close;
}

}  // namespace

void buildChangeNameDialog(GameObject& root, InitMenuScript& menu) {
  constexpr double kHeight = 700;
  GameObject& panel = menuDialogPanel(root, "ChangeNameDialog", "Your new name", kHeight);
  GameObject& dialog = *panel.parent();
  menu.changeDialog = &dialog;
  menu.inputNewName = &w::input(panel, "NameInput", "input_field", "New name", {0, 110}, {800, 130});
  engine::Text& reason = w::label(panel, "TooShortText", "", {0, -20}, {860, 70}, 34, w::kErrorText);
  // The menu gets the label's object rather than its Text, so it can switch the whole line on and
  // off.
  menu.tooShortText = &reason.gameObject();
  menu.tooShortText->setActive(false);
  // Saving does not hide the dialog here; whether it closes is left to changeUserName.
  w::button(panel, "SaveButton", "button_green", "Save", {0, -200}, kMenuDialogButton, kMenuDialogFont)
      .addListener([&menu] { menu.changeUserName(); });
  menuDialogClose(panel, dialog, kHeight);
}

void buildVideoRewardDialog(GameObject& root, InitMenuScript& menu) {
  constexpr double kHeight = 600;
  GameObject& panel = menuDialogPanel(root, "VideoRewardDialog", "Free coins", kHeight);
  GameObject& dialog = *panel.parent();
  menu.rewardDialogText = &w::label(panel, "Text", "", {0, 90}, {860, 90}, 48, w::kDarkText);
  engine::Button& watch =
      w::button(panel, "WatchButton", "button_green", "Watch", {0, -130}, {420, 150}, kMenuDialogFont);
  menu.videoRewardText = &w::label(watch.gameObject(), "Reward", "", {0, -50}, {420, 40}, 30, w::kLightText);
  watch.addListener([&menu, &dialog] {
    dialog.setActive(false);
    menu.ShowRewardedAd();
  });
  menuDialogClose(panel, dialog, kHeight);
  // The video button must be built before this runs and must carry a Button. If the path is not
  // found, the dialog still exists but nothing here opens it.
  if (GameObject* video = root.findPath("MenuButtons/VideoButton")) {
    video->getComponent<engine::Button>()->addListener([&dialog] { dialog.setActive(true); });
  }
}

void buildRateWindow(GameObject& root, InitMenuScript& menu) {
  constexpr double kHeight = 600;
  GameObject& panel = menuDialogPanel(root, "RateWindow", "Enjoying the game?", kHeight);
  GameObject& dialog = *panel.parent();
  // Nothing in this builder opens the window; the menu does that through this pointer to the
  // holder.
  menu.rateWindow = &dialog;
  w::label(panel, "Text", "Rate it in the store and tell us what you think.", {0, 70}, {860, 140}, 40,
           w::kDarkText);
  w::button(panel, "RateButton", "button_green", "Rate", {-210, -170}, kMenuDialogButton, kMenuDialogFont)
      .addListener([&menu, &dialog] {
        dialog.setActive(false);
        menu.QuitApp();
      });
  w::button(panel, "LaterButton", "button_grey", "Later", {210, -170}, kMenuDialogButton, kMenuDialogFont)
      .addListener([&dialog] { dialog.setActive(false); });
}

void addSettingsActions(GameObject& settingsWindow, InitMenuScript& menu) {
  constexpr Vec2 kSize{420, 110};
  w::button(settingsWindow, "PolicyButton", "button_blue", "Privacy policy", {-230, -470}, kSize, 36)
      .addListener([&menu] { menu.openPolicy(); });
  w::button(settingsWindow, "ScreenshotButton", "button_blue", "Screenshot", {230, -470}, kSize, 36)
      .addListener([&menu] { menu.TakeScreenshot(); });
  w::button(settingsWindow, "SwitchUserButton", "button_red", "Switch user", {0, -620}, kSize, 36)
      .addListener([&menu] { menu.switchUser(); });
}

}  // namespace shell
