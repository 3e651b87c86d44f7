#pragma once

namespace engine {
class GameObject;
}

namespace shell {

class InitMenuScript;

// The main menu's small dialogs, built under the menu's root, hidden, and
// wired to its InitMenuScript.

// "ChangeNameDialog": "NameInput", "TooShortText" (why a name was refused),
// "SaveButton", "CloseButton".
void buildChangeNameDialog(engine::GameObject& root, InitMenuScript& menu);
// "VideoRewardDialog": "Text" ("1 Video = 250 Coins"), "WatchButton" with its
// "Reward", "CloseButton"; the menu's "MenuButtons/VideoButton" opens it.
void buildVideoRewardDialog(engine::GameObject& root, InitMenuScript& menu);
// "RateWindow": "Text", "RateButton" (never again, to the store page), "LaterButton".
void buildRateWindow(engine::GameObject& root, InitMenuScript& menu);
// The settings window's menu actions: "PolicyButton", "ScreenshotButton",
// "SwitchUserButton".
void addSettingsActions(engine::GameObject& settingsWindow, InitMenuScript& menu);

}  // namespace shell
