/*
 * Assembles two hidden pieces of interface and connects them to their controllers. The settings
 * window gets one row per switch, and the controller's fields are pointed at the toggle objects,
 * which it reads when it starts. The data-protection dialog's buttons call straight into its
 * controller, which holds a pointer to the dialog so that it can show it.
 */
#include "shell/settings_window.h"

#include <utility>

#include "economy/window_parts.h"
#include "engine/game_object.h"
#include "engine/toggle.h"
#include "shell/gdpr_controller.h"
#include "shell/settings_window_controller.h"

namespace shell {
namespace {

using economy::addButton;
using economy::addLabel;
using economy::addPicture;

constexpr engine::Vec2 kRowSize{900, 150};

// A row with its label and a switch placed on; returns the switch.
engine::GameObject* addSwitch(engine::GameObject& window, const char* name, const char* label, int row) {
  // Row 0 lies at y = 500 and each further row 180 lower, so row 4 is at 500 - 720 = -220. Rows
  // are 150 high, which leaves a gap of 30.
  engine::GameObject& line = addPicture(window, name, "panel", {0, 500 - row * 180.0}, kRowSize);
  addLabel(line, "Label", label, {-150, 0}, {560, 100}, 44, economy::kInk);
  engine::GameObject& toggle = addPicture(line, "Toggle", "toggle", {330, 0}, {160, 90});
  // The second argument keeps the change from being reported to listeners. The controller relies
  // on this starting state and only switches off what is stored as off.
  toggle.addComponent<engine::Toggle>().setIsOn(true, false);
  return &toggle;
}

}  // namespace

SettingsWindowController& buildSettingsWindow(engine::GameObject& parent) {
  engine::GameObject& window = addPicture(parent, "SettingsWindow", "background", {0, 0}, {1080, 1920});
  addLabel(window, "Title", "Settings", {0, 860}, {600, 100}, 64);
  // Closing only hides the window, so the same objects serve when it is opened again.
  addButton(window, "CloseButton", "X", {-460, 860}, {120, 120}, [&window] { window.setActive(false); });
  auto& settings = window.addComponent<SettingsWindowController>();
  settings.Sounds = addSwitch(window, "Sounds", "Sound", 0);
  settings.Notifications = addSwitch(window, "Notifications", "Notifications", 1);
  settings.Vibrations = addSwitch(window, "Vibrations", "Vibration", 2);
  settings.FriendsRequests = addSwitch(window, "FriendsRequests", "Friend requests in matches", 3);
  settings.PrivateRoomRequests = addSwitch(window, "PrivateRoomRequests", "Private room invitations", 4);
  window.setActive(false);
  return settings;
}

GDPR_Controller& buildDataProtectionDialog(engine::GameObject& parent, std::string policyUrl) {
  // The controller sits on this holder rather than on the dialog, so hiding the dialog leaves the
  // controller's own object active.
  engine::GameObject& holder = parent.addChild("DataProtection");
  auto& gdpr = holder.addComponent<GDPR_Controller>();
  gdpr.policyUrl = std::move(policyUrl);
  engine::GameObject& dialog = addPicture(holder, "Dialog", "window_frame", {0, 0}, {960, 900});
  addLabel(dialog, "Text",
           "We keep your game data and show ads chosen with it. You may accept or decline; the game works "
           "either way.",
           {0, 180}, {860, 360}, 40);
  // The buttons hold a reference to the controller, which lives on their ancestor, the holder.
  addButton(dialog, "PolicyButton", "Privacy policy", {0, -80}, {520, 110}, [&gdpr] { gdpr.openPolicy(); });
  addButton(dialog, "AcceptButton", "Accept", {-220, -280}, {380, 120}, [&gdpr] { gdpr.GDPRAccepted(); });
  addButton(dialog, "DeclineButton", "Decline", {220, -280}, {380, 120}, [&gdpr] { gdpr.GDPRDeclined(); });
  gdpr.CookiesDialog = &dialog;
  dialog.setActive(false);
  return gdpr;
}

}  // namespace shell
