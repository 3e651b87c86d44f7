#pragma once

#include <string>

#include "services/service_error.h"

namespace services {

// One local notification of the device.
struct LocalNotification {
  int id = 0;
  double delaySeconds = 0;
  std::string title;
  std::string message;
  std::string smallIcon = "notify_icon_small";
};

// The device's local notifications: shown by the system at a time, even while the game is closed.
class LocalNotifications {
 public:
  virtual ~LocalNotifications() = default;

  // Schedules a notification once, or repeating every intervalSeconds; the same id replaces it.
  virtual void setNotification(const LocalNotification& notification, DoneCallback ok, ErrorCallback err) = 0;
  virtual void setRepeatingNotification(const LocalNotification& notification, double intervalSeconds,
                                        DoneCallback ok, ErrorCallback err) = 0;
  // Cancels the pending notification with that id; unknown ids are fine.
  virtual void cancelPendingNotification(int id, DoneCallback ok, ErrorCallback err) = 0;
  // Removes the notifications the system is showing.
  virtual void clearShowingNotifications(DoneCallback ok, ErrorCallback err) = 0;
};

}  // namespace services
