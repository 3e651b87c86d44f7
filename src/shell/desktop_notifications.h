#pragma once

#include <cstdint>
#include <string>

#include "shell/scheduled_notifications.h"

struct sd_bus;

namespace shell {

// Local notifications on a Linux desktop: due ones go to the desktop's
// notification service (org.freedesktop.Notifications) on the user's D-Bus,
// through sd-bus. They wait on the device's scheduler, so they fire only
// while the game runs. Without a bus every call answers an error, logged once.
class DesktopNotifications : public ScheduledNotifications {
 public:
  static constexpr const char* kService = "org.freedesktop.Notifications";
  static constexpr const char* kPath = "/org/freedesktop/Notifications";
  static constexpr std::uint64_t kCallTimeoutMicroseconds = 2'000'000;

  // `busAddress` names the bus ("unix:path=..."); empty takes the user's
  // session bus. Connects on first use.
  explicit DesktopNotifications(engine::Device& device, std::string busAddress = {});
  ~DesktopNotifications() override;

 protected:
  bool available(std::string& reason) override;
  std::optional<std::uint32_t> display(const services::LocalNotification& notification, std::string& error) override;
  bool close(std::uint32_t systemId, std::string& error) override;

 private:
  bool connect(std::string& reason);

  std::string busAddress_;
  sd_bus* bus_ = nullptr;
};

}  // namespace shell
