/*
 * Links the five toggles to device preferences. Start pairs each toggle object with its key,
 * applies the stored state and then attaches a listener, which passes later changes with their key
 * to onChange to be saved and acted on.
 */
#include "shell/settings_window_controller.h"

#include <array>
#include <string>
#include <utility>

#include "config/static_strings.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/toggle.h"
#include "shell/local_notification.h"

namespace shell {

using config::StaticStrings;

// The toggles start on as placed; only a stored "off" changes one, and
// without telling its listener, which is attached afterwards.
void SettingsWindowController::Start() {
  const std::array<std::pair<engine::GameObject*, std::string_view>, 5> switches = {{
      {Sounds, StaticStrings::SoundsKey},
      {Notifications, StaticStrings::NotificationsKey},
      {Vibrations, StaticStrings::VibrationsKey},
      {FriendsRequests, StaticStrings::FriendsRequestesKey},
      {PrivateRoomRequests, StaticStrings::PrivateRoomKey},
  }};
  for (const auto& [object, key] : switches) {
    engine::Toggle* toggle = object ? object->getComponent<engine::Toggle>() : nullptr;
    // A field left null or an object without a Toggle is logged and skipped, and the remaining
    // switches still work.
    if (!toggle) {
      device().log().error("Settings: no switch for " + std::string(key));
      continue;
    }
    if (device().prefs().getInt(key) == 1) toggle->setIsOn(false, false);
    toggle->addListener([this, key](bool on) { onChange(key, on); });
  }
}

void SettingsWindowController::onChange(std::string_view key, bool on) {
  engine::Prefs& prefs = device().prefs();
  // Stored inverted: on writes 0 and off writes 1, matching the test for 1 in Start.
  prefs.setInt(std::string(key), on ? 0 : 1);
  prefs.save();
  if (key == StaticStrings::SoundsKey) device().audioVolume = on ? 1.0 : 0.0;
  // Only switching off acts here; switching on again does not bring back the cancelled
  // notification.
  if (key == StaticStrings::NotificationsKey && !on) {
    device().log().info("Clear notifications!");
    LocalNotification::CancelNotification(kPendingNotificationId);
  }
}

}  // namespace shell
