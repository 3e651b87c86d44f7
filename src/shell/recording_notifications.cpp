/*
 * Keeps a list of every show and close, stamped with the device's time, in place of a real system;
 * the base class decides when each happens.
 */
#include "shell/recording_notifications.h"

#include "engine/device.h"

namespace shell {

bool RecordingNotifications::available(std::string& reason) {
  if (!available_) reason = "no notification system on this device";
  return available_;
}

std::optional<std::uint32_t> RecordingNotifications::display(const services::LocalNotification& notification,
                                                             std::string&) {
  // Ids count up from 1 and are never reused, so a repeat shown again gets a new one.
  const std::uint32_t systemId = nextSystemId_++;
  events_.push_back({"shown", notification.id, systemId, notification.title, device().time()});
  return systemId;
}

bool RecordingNotifications::close(std::uint32_t systemId, std::string&) {
  events_.push_back({"closed", 0, systemId, "", device().time()});
  return true;
}

}  // namespace shell
