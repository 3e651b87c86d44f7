/*
 * Shows and closes desktop notifications through blocking calls on the user's D-Bus. Both first go
 * through connect(), which opens the bus on first use and keeps it for later calls; a failed
 * attempt keeps nothing, so the next call tries again. Failures come back as text in the caller's
 * string.
 */
#include "shell/desktop_notifications.h"

#include <systemd/sd-bus.h>

#include <cstring>

namespace shell {
namespace {

constexpr const char* kAppName = "Ludo Online";
constexpr std::int32_t kServerChoosesExpiry = -1;

// sd-bus returns failures as negative errno values, so r = -2 is described by strerror(2); a
// message in the bus error takes precedence.
std::string describe(const sd_bus_error& error, int r) {
  if (error.message) return error.message;
  return std::strerror(-r);
}

}  // namespace

DesktopNotifications::DesktopNotifications(engine::Device& device, std::string busAddress)
    : ScheduledNotifications(device), busAddress_(std::move(busAddress)) {}

DesktopNotifications::~DesktopNotifications() {
  if (bus_) sd_bus_flush_close_unref(bus_);
}

bool DesktopNotifications::available(std::string& reason) { return connect(reason); }

bool DesktopNotifications::connect(std::string& reason) {
  if (bus_) return true;
  sd_bus* bus = nullptr;
  int r = 0;
  if (busAddress_.empty()) {
    r = sd_bus_open_user(&bus);
  } else if ((r = sd_bus_new(&bus)) >= 0) {
    // The bus-client flag must be set before the start, so that the connection introduces itself
    // to the message bus.
    if ((r = sd_bus_set_address(bus, busAddress_.c_str())) >= 0 && (r = sd_bus_set_bus_client(bus, 1)) >= 0) {
      r = sd_bus_start(bus);
    }
  }
  if (r < 0) {
    // Set when sd_bus_new succeeded but a later step failed.
    if (bus) sd_bus_unref(bus);
    reason = std::string("no user D-Bus: ") + std::strerror(-r);
    return false;
  }
  sd_bus_set_method_call_timeout(bus, kCallTimeoutMicroseconds);
  bus_ = bus;
  return true;
}

std::optional<std::uint32_t> DesktopNotifications::display(const services::LocalNotification& notification,
                                                           std::string& error) {
  if (!connect(error)) return std::nullopt;
  sd_bus_error busError = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout) -> id
  int r = sd_bus_call_method(bus_, kService, kPath, kService, "Notify", &busError, &reply, "susssasa{sv}i", kAppName,
                             0u, notification.smallIcon.c_str(), notification.title.c_str(),
                             notification.message.c_str(), 0, 0, kServerChoosesExpiry);
  std::uint32_t id = 0;
  if (r >= 0) r = sd_bus_message_read(reply, "u", &id);
  if (r < 0) error = describe(busError, r);
  sd_bus_error_free(&busError);
  // Runs on failure too, where reply may still be null, which sd-bus accepts.
  sd_bus_message_unref(reply);
  if (r < 0) return std::nullopt;
  return id;
}

bool DesktopNotifications::close(std::uint32_t systemId, std::string& error) {
  if (!connect(error)) return false;
  sd_bus_error busError = SD_BUS_ERROR_NULL;
  const int r = sd_bus_call_method(bus_, kService, kPath, kService, "CloseNotification", &busError, nullptr, "u",
                                   systemId);
  if (r < 0) error = describe(busError, r);
  sd_bus_error_free(&busError);
  return r >= 0;
}

}  // namespace shell
