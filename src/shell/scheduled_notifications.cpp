/*
 * Turns notification requests into calls on the device's scheduler and keeps track of what is on
 * screen. A request is armed under a name made from its id; when its delay has passed, it closes
 * the one shown earlier under that id, displays the new one through the subclass and, if
 * repeating, arms itself again. The map from game id to system id lets a later cancel or clear
 * close what was shown. Results are posted to the device rather than called back directly.
 */
#include "shell/scheduled_notifications.h"

#include <vector>

#include "engine/device.h"
#include "engine/log.h"
#include "services/service_error.h"

namespace shell {
namespace {

// The scheduler finds a call by owner and name, so arming, cancelling and the pending check must
// all use this same text: id 7 gives "notification 7".
std::string methodName(int id) { return "notification " + std::to_string(id); }

}  // namespace

// The scheduled calls capture this object, so none may outlive it. Notifications already shown are
// left as they are.
ScheduledNotifications::~ScheduledNotifications() { device_.scheduler().cancelAll(this); }

bool ScheduledNotifications::pending(int id) const { return device_.scheduler().isPending(this, methodName(id)); }

void ScheduledNotifications::setNotification(const services::LocalNotification& notification,
                                             services::DoneCallback ok, services::ErrorCallback err) {
  if (refuseIfUnavailable(err)) return;
  arm(notification, notification.delaySeconds, std::nullopt);
  answer(std::move(ok));
}

void ScheduledNotifications::setRepeatingNotification(const services::LocalNotification& notification,
                                                      double intervalSeconds, services::DoneCallback ok,
                                                      services::ErrorCallback err) {
  if (refuseIfUnavailable(err)) return;
  // Refused before anything is armed, so an earlier notification with the same id stays pending.
  if (intervalSeconds <= 0) {
    device_.post([err] { err({"INVALID_INTERVAL", "a repeating notification needs an interval"}); });
    return;
  }
  arm(notification, notification.delaySeconds, intervalSeconds);
  answer(std::move(ok));
}

void ScheduledNotifications::cancelPendingNotification(int id, services::DoneCallback ok,
                                                       services::ErrorCallback err) {
  // Dropped before the close is tried, so the notification no longer fires even when closing the
  // shown one fails.
  device_.scheduler().cancel(this, methodName(id));
  std::string error;
  if (!closeShown(id, error)) {
    device_.post([err, error] { err({services::errc::Unavailable, error}); });
    return;
  }
  answer(std::move(ok));
}

void ScheduledNotifications::clearShowingNotifications(services::DoneCallback ok, services::ErrorCallback err) {
  // The ids are copied first because closeShown erases from the map, which would invalidate the
  // iterator of a loop over it.
  std::vector<int> ids;
  for (const auto& [id, systemId] : shown_) ids.push_back(id);
  std::string error;
  for (int id : ids) {
    if (!closeShown(id, error)) {
      device_.post([err, error] { err({services::errc::Unavailable, error}); });
      return;
    }
  }
  answer(std::move(ok));
}

// The same id replaces an earlier one, pending or shown.
void ScheduledNotifications::arm(const services::LocalNotification& notification, double delay,
                                 std::optional<double> interval) {
  device_.scheduler().cancel(this, methodName(notification.id));
  // The notification is captured by value, since the caller's object may be gone when the delay
  // ends.
  device_.scheduler().schedule(this, methodName(notification.id), delay,
                               [this, notification, interval] { fire(notification, interval); });
}

void ScheduledNotifications::fire(const services::LocalNotification& notification, std::optional<double> interval) {
  std::string error;
  closeShown(notification.id, error);
  if (auto systemId = display(notification, error)) {
    shown_[notification.id] = *systemId;
  } else {
    device_.log().warn("Notifications: notification " + std::to_string(notification.id) +
                       " could not be shown: " + error);
  }
  // Repeats even when this showing failed. With a delay of 5 and an interval of 60 it fires after
  // 5 s, then 60 s after each firing.
  if (interval) arm(notification, *interval, interval);
}

bool ScheduledNotifications::closeShown(int id, std::string& error) {
  auto it = shown_.find(id);
  if (it == shown_.end()) return true;
  const std::uint32_t systemId = it->second;
  // Erased before the close, so the id no longer counts as shown whatever the system answers.
  shown_.erase(it);
  return close(systemId, error);
}

bool ScheduledNotifications::refuseIfUnavailable(const services::ErrorCallback& err) {
  std::string reason;
  if (available(reason)) return false;
  // Logged once per object, while every refused call still gets its error.
  if (!unavailableLogged_) device_.log().warn("Notifications: none can be shown: " + reason);
  unavailableLogged_ = true;
  device_.post([err, reason] { err({services::errc::Unavailable, reason}); });
  return true;
}

void ScheduledNotifications::answer(services::DoneCallback ok) {
  device_.post([ok = std::move(ok)] {
    if (ok) ok();
  });
}

}  // namespace shell
