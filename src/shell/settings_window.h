#pragma once

#include <string>

namespace engine {
class GameObject;
}

namespace shell {

class GDPR_Controller;
class SettingsWindowController;

// Builds the settings window under `parent`, hidden: "SettingsWindow" with
// one row per switch ("Sounds", "Notifications", "Vibrations",
// "FriendsRequests", "PrivateRoomRequests", each a label and its "Toggle",
// placed on) and "CloseButton".
SettingsWindowController& buildSettingsWindow(engine::GameObject& parent);

// Builds the data-protection dialog under `parent`: "DataProtection" holding
// the controller and its hidden "Dialog" ("Text", "PolicyButton",
// "AcceptButton", "DeclineButton"), which the controller shows at start while
// unanswered.
GDPR_Controller& buildDataProtectionDialog(engine::GameObject& parent, std::string policyUrl);

}  // namespace shell
