#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "services/local_notifications.h"

namespace engine {
class Device;
}

namespace shell {

// Local notifications that wait on the device's scheduler while the game
// runs and are then handed to the system that shows them. A cancel drops a
// pending one and closes a shown one. Answers come on the device's main
// thread, on a later frame. Subclasses say how the system shows and closes.
class ScheduledNotifications : public services::LocalNotifications {
 public:
  explicit ScheduledNotifications(engine::Device& device) : device_(device) {}
  ~ScheduledNotifications() override;
  ScheduledNotifications(const ScheduledNotifications&) = delete;
  ScheduledNotifications& operator=(const ScheduledNotifications&) = delete;

  void setNotification(const services::LocalNotification& notification, services::DoneCallback ok,
                       services::ErrorCallback err) override;
  void setRepeatingNotification(const services::LocalNotification& notification, double intervalSeconds,
                                services::DoneCallback ok, services::ErrorCallback err) override;
  void cancelPendingNotification(int id, services::DoneCallback ok, services::ErrorCallback err) override;
  void clearShowingNotifications(services::DoneCallback ok, services::ErrorCallback err) override;

  bool pending(int id) const;

 protected:
  // Whether notifications can be shown at all now; the reason when not.
  virtual bool available(std::string& reason) = 0;
  // Shows one now; the system's id of it, or nullopt with `error` set.
  virtual std::optional<std::uint32_t> display(const services::LocalNotification& notification,
                                               std::string& error) = 0;
  // Takes a shown one away; false with `error` set.
  virtual bool close(std::uint32_t systemId, std::string& error) = 0;

  engine::Device& device() { return device_; }

 private:
  void arm(const services::LocalNotification& notification, double delay, std::optional<double> interval);
  void fire(const services::LocalNotification& notification, std::optional<double> interval);
  bool closeShown(int id, std::string& error);
  bool refuseIfUnavailable(const services::ErrorCallback& err);
  void answer(services::DoneCallback ok);

  engine::Device& device_;
  std::map<int, std::uint32_t> shown_;
  bool unavailableLogged_ = false;
};

}  // namespace shell
