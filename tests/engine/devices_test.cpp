#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/secret_store.h"
#include "support/test_device.h"

namespace {

using testing_support::TestDevice;

std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string readFolder(const std::filesystem::path& dir) {
  std::string all;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) all += readAll(entry.path());
  }
  return all;
}

TEST(Devices, SingletonsArePerDevice) {
  struct Record { std::string name; };
  TestDevice alice("alice"), bob("bob");
  alice->singleton<Record>().name = "Alice";
  alice->prefs().setInt("EnableSounds", 1);
  EXPECT_EQ(bob->singleton<Record>().name, "");
  EXPECT_FALSE(bob->prefs().hasKey("EnableSounds"));
  EXPECT_EQ(alice->singleton<Record>().name, "Alice");
}

TEST(Devices, EachDeviceFramesRunAsTheCurrentDevice) {
  TestDevice alice("alice"), bob("bob");
  struct Recorder : engine::Component {
    std::string seen;
    void Start() override { seen = engine::Device::current().name(); }
  };
  auto& a = alice->createRoot("R").addComponent<Recorder>();
  auto& b = bob->createRoot("R").addComponent<Recorder>();
  alice->runFrame(0.016);
  bob->runFrame(0.016);
  EXPECT_EQ(a.seen, "alice");
  EXPECT_EQ(b.seen, "bob");
}

TEST(Devices, PrefsSurviveARestartOfTheDevice) {
  const auto dir = TestDevice::freshDir("restart");
  {
    TestDevice phone("phone", 1, dir);
    phone->prefs().setString("LoggedType", "Guest");
    phone->prefs().setInt("GamesPlayed", 3);
    phone->prefs().save();
  }
  TestDevice again("phone", 1, dir);
  EXPECT_EQ(again->prefs().getString("LoggedType"), "Guest");
  EXPECT_EQ(again->prefs().getInt("GamesPlayed", 1), 3);
  std::filesystem::remove_all(dir);
}

TEST(Devices, SavedPasswordStaysOutOfThePrefsFileAndTheLog) {
  const auto dir = TestDevice::freshDir("secret");
  const std::string password = "correct-horse-battery";
  {
    TestDevice phone("phone", 1, dir);
    phone->log().registerSecret(password);
    phone->prefs().setString("email_account", "ann@example.org");
    phone->secrets().set("password", password);
    phone->prefs().save();
    phone->log().info("signing in with " + password);
    for (const auto& line : phone->log().lines()) EXPECT_EQ(line.find(password), std::string::npos) << line;
  }
  EXPECT_EQ(readFolder(dir).find(password), std::string::npos) << "no file holds the password in the clear";
  TestDevice again("phone", 1, dir);
  EXPECT_EQ(again->secrets().get("password"), password);
  std::filesystem::remove_all(dir);
}

TEST(Devices, SeededRandomReplaysPerDevice) {
  TestDevice a("a", 42), b("b", 42), c("c", 43);
  std::vector<int> ra, rb, rc;
  for (int i = 0; i < 20; ++i) {
    ra.push_back(a->random().range(1, 6));
    rb.push_back(b->random().range(1, 6));
    rc.push_back(c->random().range(1, 6));
  }
  EXPECT_EQ(ra, rb);
  EXPECT_NE(ra, rc);
}

// The clock moves with the device's time, so a virtual device reads the
// same ticks on every run; a device without a start reads today's date.
TEST(Devices, LocalClockTicksFollowTheDeviceTime) {
  engine::Device::Options options;
  options.dataDir = TestDevice::freshDir("clock");
  options.localClockStart = 638000000000000000;
  {
    engine::Device device(options);
    EXPECT_EQ(device.localClockTicks(), 638000000000000000);
    device.runFor(2.5);
    EXPECT_EQ(device.localClockTicks(), 638000000025000000);
    // Set back a day, the clock goes on from there; the game clock does not move.
    device.setLocalClockTicks(638000000025000000 - 864000000000);
    device.runFor(1.0);
    EXPECT_EQ(device.localClockTicks(), 638000000035000000 - 864000000000);
    EXPECT_NEAR(device.time(), 3.5, 1e-9);
  }
  options.localClockStart.reset();
  engine::Device now(options);
  // 2024-01-01 and 2200-01-01 in ticks: a clock read from the system lies between.
  EXPECT_GT(now.localClockTicks(), 638396640000000000);
  EXPECT_LT(now.localClockTicks(), 693937152000000000);
  std::filesystem::remove_all(options.dataDir);
}

}  // namespace

namespace {

struct StartProbe : engine::Component {
  bool startedHere = false;
  void Start() override { startedHere = true; }
};

}  // namespace

// A closed window's components wait to start without making virtual time step
// frame by frame; shown, they start on the next frame.
TEST(Devices, ComponentsUnderAHiddenObjectLetVirtualTimeJump) {
  TestDevice device("hidden-start");
  engine::GameObject& window = device->createRoot("Window");
  auto& probe = window.addChild("Content").addComponent<StartProbe>();
  window.setActive(false);
  device->runFor(100.0);
  EXPECT_LT(device->frameCount(), 10u);
  EXPECT_FALSE(probe.startedHere);
  window.setActive(true);
  device->runFor(0.02);
  EXPECT_TRUE(probe.startedHere);
}
