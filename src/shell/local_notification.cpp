/*
 * Passes notification requests on to the service of the current device. Each public method gets
 * the service from service() and does nothing without one; it hands over an empty success callback
 * and one from logFailure, so callers get no result and failures show only in the log.
 */
#include "shell/local_notification.h"

#include "engine/device.h"
#include "engine/log.h"
#include "services/local_notifications.h"
#include "services/service_hub.h"

namespace shell {
namespace {

// Kept as a singleton of the device, so the mark lasts between calls and a new device starts with
// its own.
struct MissingServiceLogged {
  bool logged = false;
};

// The service of the current device, or nullptr after logging (once per device).
services::LocalNotifications* service() {
  engine::Device& device = engine::Device::current();
  if (auto* notifications = services::ServiceHub::of(device).notifications) return notifications;
  auto& once = device.singleton<MissingServiceLogged>();
  if (!once.logged) device.log().warn("Notifications: this device has no notification service");
  once.logged = true;
  return nullptr;
}

// The callback keeps the pointer and not a copy of the text, so pass string literals, which live
// as long as the program. The device is looked up only when the failure arrives.
services::ErrorCallback logFailure(const char* what) {
  return [what](const services::ServiceError& error) {
    engine::Device::current().log().warn(std::string("Notifications: ") + what + " failed: " + error.message);
  };
}

services::LocalNotification notification(int id, double delaySeconds, const std::string& title,
                                         const std::string& message) {
  // The values are given by position, so their order must match what services::LocalNotification
  // expects.
  return {id, delaySeconds, title, message, LocalNotification::kSmallIcon};
}

}  // namespace

std::string LocalNotification::fullClassName = "org.freedesktop.Notifications";

void LocalNotification::CancelNotification(int id) {
  if (auto* s = service()) s->cancelPendingNotification(id, [] {}, logFailure("CancelPendingNotification"));
}

void LocalNotification::SendNotification(int id, double delaySeconds, const std::string& title,
                                         const std::string& message) {
  if (auto* s = service())
    s->setNotification(notification(id, delaySeconds, title, message), [] {}, logFailure("SetNotification"));
}

void LocalNotification::SendRepeatingNotification(int id, double delaySeconds, double intervalSeconds,
                                                  const std::string& title, const std::string& message) {
  if (auto* s = service())
    s->setRepeatingNotification(notification(id, delaySeconds, title, message), intervalSeconds, [] {},
                                logFailure("SetRepeatingNotification"));
}

void LocalNotification::ClearNotifications() {
  if (auto* s = service()) s->clearShowingNotifications([] {}, logFailure("ClearShowingNotifications"));
}

}  // namespace shell
