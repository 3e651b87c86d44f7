// Desktop notifications against a private dbus-daemon that this test starts,
// with a recording notification service on it: Notify when a notification is
// due, CloseNotification when it is cancelled after being shown.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/log.h"
#include "services/service_hub.h"
#include "shell/desktop_notifications.h"
#include "shell/local_notification.h"
#include "support/test_device.h"

extern char** environ;

namespace shell::test {
namespace {

// A session bus of our own in a scratch folder, ended with the fixture.
class PrivateBus {
 public:
  // Writes the configuration, starts the daemon and waits until it accepts a connection. Failure
  // is not thrown: running() stays false, and the test asserts on it before using the address.
  PrivateBus() : dir_(testing_support::TestDevice::freshDir("dbus")) {
    std::filesystem::create_directories(dir_);
    socket_ = dir_ / "bus";
    const auto config = dir_ / "bus.conf";
    // The policy has to be this open because RecordingService claims a well-known name and other
    // connections call it; a bus without these allow rules would refuse both.
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:path="
                          << socket_.string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow user=\"*\"/><allow own=\"*\"/><allow send_destination=\"*\"/>"
                             "<allow receive_sender=\"*\"/></policy></busconfig>\n";
    const std::string configArg = "--config-file=" + config.string();
    // With --nofork the spawned process is the daemon itself, so pid_ is the process the
    // destructor must signal and reap. configArg has to live until the spawn, as argv only points
    // into it.
    char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>(configArg.c_str()),
                    const_cast<char*>("--nofork"), const_cast<char*>("--nopidfile"), nullptr};
    // Its complaints (it may not raise its file limit here) stay out of the test's output.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // posix_spawnp returns an error number and leaves the pid unspecified on failure, so -1 is set
    // to keep the destructor from signalling some other process.
    if (posix_spawnp(&pid_, "dbus-daemon", &quiet, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&quiet);
    // The socket file appears when the daemon binds it, a moment before it listens.
    for (int i = 0; i < 200 && pid_ > 0 && !accepting(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Reaps the child, so no zombie stays behind and the daemon has ended before its folder is
      // removed.
      waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(dir_);
  }
  bool running() const { return pid_ > 0 && accepting(); }
  std::string address() const { return "unix:path=" + socket_.string(); }

 private:
  // Probes with a real connection, because the socket file alone does not show that the daemon is
  // listening.
  bool accepting() const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket_.string();
    // Leaves room for the terminating zero. copy() writes none, but the address was
    // zero-initialised; with a 108-byte sun_path the longest path accepted is 107 characters.
    if (path.size() >= sizeof(address.sun_path)) return false;
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
  }

  std::filesystem::path dir_;
  std::filesystem::path socket_;
  pid_t pid_ = -1;
};

// The notification service as a desktop runs it, recording what it is asked,
// served on a thread of its own.
class RecordingService {
 public:
  struct Call {
    std::string method;
    std::string summary;
    std::string body;
    std::uint32_t id = 0;
  };

  // Any step that fails returns early with ready_ false and no thread started; the destructor
  // copes with both states.
  explicit RecordingService(const std::string& address) {
    if (sd_bus_new(&bus_) < 0) return;
    // Being a bus client makes sd-bus register with the daemon at start, which it needs before it
    // can own a name.
    if (sd_bus_set_address(bus_, address.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0 ||
        sd_bus_start(bus_) < 0)
      return;
    // Static because sd-bus keeps a pointer to the table instead of copying it.
    static const sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", &RecordingService::notify, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("CloseNotification", "u", "", &RecordingService::closeNotification,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};
    // The object is added before the name is requested, so whoever finds the name finds its
    // methods too. `this` comes back to the handlers as self.
    if (sd_bus_add_object_vtable(bus_, nullptr, DesktopNotifications::kPath, DesktopNotifications::kService, vtable,
                                 this) < 0 ||
        sd_bus_request_name(bus_, DesktopNotifications::kService, 0) < 0)
      return;
    ready_ = true;
    // Started last: from here until the join only this thread touches bus_, which is not made for
    // concurrent use.
    thread_ = std::thread([this] {
      while (!stop_) {
        // A positive result means something was handled and more may be queued, so it drains
        // before waiting. The wait is 20'000 microseconds, so stop_ is noticed within about 20 ms.
        if (sd_bus_process(bus_, nullptr) > 0) continue;
        sd_bus_wait(bus_, 20'000);
      }
    });
  }
  ~RecordingService() {
    stop_ = true;
    // The join must come before the bus is closed, or the loop could still be using it.
    if (thread_.joinable()) thread_.join();
    if (bus_) sd_bus_flush_close_unref(bus_);
  }
  bool ready() const { return ready_; }
  // Returns a copy taken under the lock, since the bus thread may append at any time.
  std::vector<Call> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  static int notify(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* service = static_cast<RecordingService*>(self);
    const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    std::uint32_t replaces = 0;
    // Reads only the first five arguments; the actions, hints and timeout that follow are left
    // unread.
    int r = sd_bus_message_read(m, "susss", &app, &replaces, &icon, &summary, &body);
    if (r < 0) return r;
    std::lock_guard lock(service->mutex_);
    // The first id is 41, unlike the 1 the test gives its own notification, so a matching
    // CloseNotification shows that the client used the id from this reply.
    const std::uint32_t id = ++service->nextId_;
    // Recorded before the reply goes out, so a caller that has its answer can already find the
    // call in calls().
    service->calls_.push_back({"Notify", summary, body, id});
    return sd_bus_reply_method_return(m, "u", id);
  }
  static int closeNotification(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* service = static_cast<RecordingService*>(self);
    std::uint32_t id = 0;
    int r = sd_bus_message_read(m, "u", &id);
    if (r < 0) return r;
    std::lock_guard lock(service->mutex_);
    service->calls_.push_back({"CloseNotification", "", "", id});
    return sd_bus_reply_method_return(m, "");
  }

  sd_bus* bus_ = nullptr;
  bool ready_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Call> calls_;
  std::uint32_t nextId_ = 40;
};

TEST(DesktopNotifications, NotifyWhenDueAndCloseOnCancel) {
  PrivateBus bus;
  ASSERT_TRUE(bus.running()) << "dbus-daemon did not start";
  RecordingService service(bus.address());
  ASSERT_TRUE(service.ready());
  testing_support::TestDevice device("desktop-notifications");
  DesktopNotifications notifications(*device, bus.address());
  services::ServiceHub::of(*device).notifications = &notifications;

  LocalNotification::SendNotification(1, 30, "Free spin", "Your free spin is ready");
  // One second short of the 30, so nothing may be shown yet; the next run passes the due moment at
  // 31.
  device->runFor(29);
  EXPECT_TRUE(service.calls().empty());
  device->runFor(2);
  auto calls = service.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "Notify");
  EXPECT_EQ(calls[0].summary, "Free spin");
  EXPECT_EQ(calls[0].body, "Your free spin is ready");

  LocalNotification::CancelNotification(1);
  device->runFor(0.1);
  calls = service.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].method, "CloseNotification");
  EXPECT_EQ(calls[1].id, calls[0].id);

  LocalNotification::SendNotification(2, 30, "Other", "never");
  LocalNotification::CancelNotification(2);
  device->runFor(60);
  EXPECT_EQ(service.calls().size(), 2u);  // a pending one cancelled is never shown
}

TEST(DesktopNotifications, WithoutABusTheCallAnswersAnErrorLoggedOnce) {
  testing_support::TestDevice device("no-bus");
  DesktopNotifications notifications(*device, "unix:path=/nonexistent/ludo-test-bus");
  std::vector<std::string> errors;
  for (int i = 0; i < 2; ++i) {
    notifications.setNotification({1, 5, "a", "b"}, [] {}, [&](const services::ServiceError& e) {
      errors.push_back(e.code);
    });
  }
  // Well short of the delay of 5, so the error must come from setting the notification and not
  // from its falling due.
  device->runFor(0.1);
  EXPECT_EQ(errors, (std::vector<std::string>{"UNAVAILABLE", "UNAVAILABLE"}));
  int lines = 0;
  // Each matching line adds 1. Both calls get their own error, but the log may mention it just
  // once.
  for (const std::string& line : device->log().lines()) lines += line.find("none can be shown") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace shell::test
