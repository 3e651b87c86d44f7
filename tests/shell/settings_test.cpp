// The settings window's switches, the pending notification they cancel and
// the data-protection dialog, on a device of its own.
#include <gtest/gtest.h>

#include <string>

#include "config/static_strings.h"
#include "engine/automation.h"
#include "engine/desktop_platform.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/toggle.h"
#include "services/service_hub.h"
#include "shell/gdpr_controller.h"
#include "shell/local_notification.h"
#include "shell/recording_notifications.h"
#include "shell/settings_window.h"
#include "shell/settings_window_controller.h"
#include "support/test_device.h"

namespace shell::test {
namespace {

using config::StaticStrings;

// Each test changes preferences or sends notifications, taps a control by its scene path, lets
// virtual time run, and then checks what was shown, saved to disk or recorded. The notification
// recorder is built from the device and handed to that device's service hub, so the device has to
// be declared first. Preferences are set up before the window or dialog is built, because the
// tests check what it shows from them.
class Settings : public ::testing::Test {
 protected:
  Settings() : notifications_(*device_) { services::ServiceHub::of(*device_).notifications = &notifications_; }

  void open() {
    engine::GameObject& root = device_->createRoot("Menu");
    buildSettingsWindow(root).gameObject().setActive(true);
    device_->runFor(0.05);
  }
  bool isOn(const std::string& row) {
    return device_->findPath("Menu/SettingsWindow/" + row + "/Toggle")->getComponent<engine::Toggle>()->isOn();
  }
  void tap(const std::string& path) {
    std::string error;
    ASSERT_TRUE(engine::Automation(*device_).tap(path, error)) << error;
  }
  // The value the preferences file holds now, as the next start reads it.
  int saved(std::string_view key) {
    // A second Prefs object reads the file afresh, so a value held only in the device's memory
    // doesn't count as saved. The switches and the dialog store 0 or 1, which leaves -1 free to
    // mean absent.
    engine::Log log;
    return engine::Prefs(device_->prefs().file(), log).getInt(key, -1);
  }

  testing_support::TestDevice device_{"settings"};
  RecordingNotifications notifications_;
};

struct Switch {
  const char* row;
  std::string_view key;
};

const Switch kSwitches[] = {
    {"Sounds", StaticStrings::SoundsKey},
    {"Notifications", StaticStrings::NotificationsKey},
    {"Vibrations", StaticStrings::VibrationsKey},
    {"FriendsRequests", StaticStrings::FriendsRequestesKey},
    {"PrivateRoomRequests", StaticStrings::PrivateRoomKey},
};

// Per switch and stored value: the toggle shown, and what a tap saves.
TEST_F(Settings, EachSwitchShowsItsStoredValueAndSavesATapAtOnce) {
  // The stored number is the reverse of the switch: 1 means off, while 0 or no entry means on.
  // With 1 stored the toggle shows off and a tap saves 0; with no entry it shows on and a tap
  // saves 1.
  const struct {
    std::optional<int> stored;
    bool shownOn;
    int savedAfterTap;
  } cases[] = {{std::nullopt, true, 1}, {0, true, 1}, {1, false, 0}};
  for (const Switch& s : kSwitches) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(s.row) + " stored " + (c.stored ? std::to_string(*c.stored) : "absent"));
      // open() creates another root called Menu and lookups go by path, so the previous case's
      // menu has to go first.
      if (engine::GameObject* menu = device_->findPath("Menu")) menu->destroy();
      device_->runFor(0.02);
      device_->prefs().deleteAll();
      if (c.stored) device_->prefs().setInt(std::string(s.key), *c.stored);
      // saved() reads the file, so the starting value must be there before the window opens;
      // otherwise the check for no writes would compare against the previous case.
      device_->prefs().save();
      open();
      EXPECT_EQ(isOn(s.row), c.shownOn);
      EXPECT_EQ(saved(s.key), c.stored.value_or(-1));  // starting writes nothing
      tap(std::string("Menu/SettingsWindow/") + s.row + "/Toggle");
      EXPECT_EQ(saved(s.key), c.savedAfterTap);
    }
  }
}

// Two starts of one phone: sound switched off in the first is off, and the
// game silent, from the second's start.
TEST(SettingsRestart, SoundOffMutesAtOnceAndIsOffAtTheNextStart) {
  // A folder passed in by the caller is not deleted by TestDevice, so the preferences outlive the
  // first device and the test removes the folder itself at the end.
  const auto dir = testing_support::TestDevice::freshDir("restart");
  auto start = [](engine::Device& device) -> engine::Toggle& {
    buildSettingsWindow(device.createRoot("Menu")).gameObject().setActive(true);
    device.runFor(0.05);
    return *device.findPath("Menu/SettingsWindow/Sounds/Toggle")->getComponent<engine::Toggle>();
  };
  {
    testing_support::TestDevice first("settings", 7, dir);
    std::string error;
    EXPECT_TRUE(start(*first).isOn());
    ASSERT_TRUE(engine::Automation(*first).tap("Menu/SettingsWindow/Sounds/Toggle", error)) << error;
    EXPECT_EQ(first->audioVolume, 0.0);
  }
  {
    // The first device ended with its block, so this one can learn of the switch only from the
    // shared folder.
    testing_support::TestDevice again("settings", 7, dir);
    EXPECT_FALSE(start(*again).isOn());
    EXPECT_EQ(again->prefs().getInt(StaticStrings::SoundsKey), 1);
  }
  std::filesystem::remove_all(dir);
}

TEST_F(Settings, NotificationsOffCancelsNumberOneWhichIsNeverShown) {
  LocalNotification::SendNotification(1, 60, "Free spin", "Your free spin is ready");
  // Number two has the same delay and serves as the control: it must still appear, which shows
  // that the switch cancels number one alone.
  LocalNotification::SendNotification(2, 60, "Other", "kept");
  open();
  // Opening the window must not cancel anything; only the tap may.
  EXPECT_TRUE(notifications_.pending(1));
  tap("Menu/SettingsWindow/Notifications/Toggle");
  EXPECT_TRUE(device_->log().contains("Clear notifications!"));
  EXPECT_FALSE(notifications_.pending(1));
  // 120 seconds is well past both 60-second delays, so a notification that survived would have
  // been recorded by now.
  device_->runFor(120);
  ASSERT_EQ(notifications_.events().size(), 1u);
  EXPECT_EQ(notifications_.events()[0].id, 2);
}

TEST_F(Settings, NotificationsOnSchedulesNothing) {
  // Stored 1 is off, so the tap below turns notifications on.
  device_->prefs().setInt(std::string(StaticStrings::NotificationsKey), 1);
  open();
  tap("Menu/SettingsWindow/Notifications/Toggle");
  device_->runFor(600);
  EXPECT_TRUE(notifications_.events().empty());
  EXPECT_FALSE(notifications_.pending(1));
}

TEST_F(Settings, ACancelClosesAShownNotification) {
  LocalNotification::SendNotification(1, 5, "Free spin", "ready");
  // One second past the 5-second delay, the notification is already showing, so the cancel has to
  // close it and adds a second event with the same system id.
  device_->runFor(6);
  LocalNotification::CancelNotification(1);
  device_->runFor(0.1);
  ASSERT_EQ(notifications_.events().size(), 2u);
  EXPECT_EQ(notifications_.events()[1].what, "closed");
  EXPECT_EQ(notifications_.events()[1].systemId, notifications_.events()[0].systemId);
}

TEST_F(Settings, WithoutANotificationSystemTheCallAnswersAnErrorLoggedOnce) {
  notifications_.setAvailable(false);
  LocalNotification::SendNotification(1, 5, "a", "b");
  LocalNotification::SendNotification(2, 5, "a", "b");
  device_->runFor(10);
  EXPECT_TRUE(notifications_.events().empty());
  int lines = 0;
  // Each matching line adds one, so two failed sends must still give a count of 1.
  for (const std::string& line : device_->log().lines()) lines += line.find("Notifications: none can be shown") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

class DataProtection : public Settings {
 protected:
  // Stands for a new start of the game on the same device: the old menu goes, the preferences
  // stay.
  GDPR_Controller& start() {
    if (engine::GameObject* menu = device_->findPath("Menu")) menu->destroy();
    device_->runFor(0.02);
    GDPR_Controller& gdpr = buildDataProtectionDialog(device_->createRoot("Menu"), "https://policy.example/privacy");
    device_->runFor(0.05);
    return gdpr;
  }
  bool dialogShown() { return device_->findPath("Menu/DataProtection/Dialog")->activeSelf(); }
};

TEST_F(DataProtection, ShownUntilAnsweredAndTheAnswerStored) {
  // Declining and not answering both mean no consent; only the stored value, 0 against -1, tells
  // them apart and decides whether the next start asks again.
  const struct {
    const char* button;  // empty: the game ends unanswered
    int stored;          // -1: nothing stored
    bool consent;
  } cases[] = {{"AcceptButton", 1, true}, {"DeclineButton", 0, false}, {"", -1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.button ? c.button : "unanswered");
    device_->prefs().deleteAll();
    device_->prefs().save();
    start();
    EXPECT_TRUE(dialogShown());
    if (*c.button) tap(std::string("Menu/DataProtection/Dialog/") + c.button);
    EXPECT_EQ(saved("GDPR_Dialog_Key"), c.stored);
    EXPECT_EQ(GDPR_Controller::consentGiven(*device_), c.consent);
    start();
    EXPECT_EQ(dialogShown(), !*c.button);
  }
}

TEST_F(DataProtection, ThePolicyOpensOutsideTheGame) {
  start();
  tap("Menu/DataProtection/Dialog/PolicyButton");
  // The cast to a reference throws if the device runs on another platform class, which fails the
  // test.
  const auto& requests = dynamic_cast<engine::DesktopPlatform&>(device_->platform()).requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().what, "openUrl");
  EXPECT_EQ(requests.back().detail, "https://policy.example/privacy");
}

}  // namespace
}  // namespace shell::test
