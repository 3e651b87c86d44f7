#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/scheduled_notifications.h"

namespace shell {

// Local notifications of a device without a notification system (tests and
// headless runs): they wait on the device's scheduler like the desktop's and
// are recorded, with the game time, when shown and closed.
class RecordingNotifications : public ScheduledNotifications {
 public:
  struct Event {
    std::string what;  // "shown" or "closed"
    int id = 0;        // the game's id; 0 for a close
    std::uint32_t systemId = 0;
    std::string title;
    double at = 0;
  };

  using ScheduledNotifications::ScheduledNotifications;

  const std::vector<Event>& events() const { return events_; }
  // Makes the device seem to have no notification system from now on.
  void setAvailable(bool available) { available_ = available; }

 protected:
  bool available(std::string& reason) override;
  std::optional<std::uint32_t> display(const services::LocalNotification& notification, std::string& error) override;
  bool close(std::uint32_t systemId, std::string& error) override;

 private:
  std::vector<Event> events_;
  std::uint32_t nextSystemId_ = 1;
  bool available_ = true;
};

}  // namespace shell
