#pragma once

#include <string>

namespace shell {

// The game's door to the device's local notifications (the platform's
// notification service, services::LocalNotifications). Only the cancel is
// called by the game itself; the others are there for the notifications a
// deployment may add. A device without the service logs it once.
class LocalNotification {
 public:
  LocalNotification() = delete;

  // The name of the platform's notification class; a setting of the service.
  static std::string fullClassName;
  static constexpr const char* kSmallIcon = "notify_icon_small";

  // Cancels the pending notification with that id ("CancelPendingNotification").
  static void CancelNotification(int id);
  // Shows a notification once after delaySeconds ("SetNotification").
  static void SendNotification(int id, double delaySeconds, const std::string& title, const std::string& message);
  // Shows it after delaySeconds and then every intervalSeconds ("SetRepeatingNotification").
  static void SendRepeatingNotification(int id, double delaySeconds, double intervalSeconds, const std::string& title,
                                        const std::string& message);
  // Removes the notifications being shown ("ClearShowingNotifications").
  static void ClearNotifications();
};

}  // namespace shell
