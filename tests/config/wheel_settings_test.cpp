// The fortune wheel's deployment settings: defaults, the three keys and
// their refusals.
#include <gtest/gtest.h>

#include <string>

#include "config/deployment_settings.h"

namespace {

using config::DeploymentSettings;
using config::WheelSettings;

// Parses without any wheel line, as the first test shows, so a refusal after adding a line is due
// to that line. The closing newline lets a test append its own lines directly.
const std::string kIds =
    "PhotonAppID = 0123abcd-0000-4000-8000-00000000beef\n"
    "PhotonChatID = fedcba98-7654-4321-8000-000000000001\n"
    "PlayFabTitleID = A1B2C\n"
    "adMobAndroidID = ca-app-pub-1234567890123456/0987654321\n";

TEST(WheelSettings, DefaultsWhenTheFileLeavesThemOut) {
  std::string error;
  auto settings = DeploymentSettings::parse(kIds, error);
  ASSERT_TRUE(settings) << error;
  EXPECT_EQ(settings->wheel.TurnCost, 300);
  // The three parts are summed to seconds, so the check is on the whole wait, however it is split.
  EXPECT_EQ(settings->wheel.waitHours * 3600 + settings->wheel.waitMinutes * 60 + settings->wheel.waitSeconds, 10);
  EXPECT_EQ(settings->wheel.sectors.size(), 8u);
  EXPECT_FALSE(settings->extra.contains("WheelTurnCost"));
}

TEST(WheelSettings, ReadAndApplied) {
  std::string error;
  // Takes in the accepted extremes: spaces around a comma, a 0:0 sector, more than 23 hours and a
  // free turn.
  auto settings = DeploymentSettings::parse(
      kIds + "WheelSectors = 50:1, 0:0 ,7000:3\nWheelFreeSpinWait = 26:00:05\nWheelTurnCost = 0\n", error);
  ASSERT_TRUE(settings) << error;
  const std::vector<WheelSettings::Sector> sectors = {{50, 1}, {0, 0}, {7000, 3}};
  EXPECT_EQ(settings->wheel.sectors, sectors);
  EXPECT_EQ(settings->wheel.waitHours, 26);
  EXPECT_EQ(settings->wheel.waitSeconds, 5);
  EXPECT_EQ(settings->wheel.TurnCost, 0);
  // The active settings outlive this test, so they are copied before apply() and put back at the
  // end. The check in between is an EXPECT, which does not return early and skip the restoring
  // line.
  const WheelSettings before = WheelSettings::active();
  settings->apply();
  EXPECT_EQ(WheelSettings::active().sectors, sectors);
  WheelSettings::active() = before;
}

TEST(WheelSettings, MalformedValuesAreRefusedNamingTheKey) {
  const struct {
    const char* line;
    const char* key;
  } cases[] = {
      {"WheelSectors = ", "WheelSectors"},          {"WheelSectors = 100", "WheelSectors"},
      {"WheelSectors = 100:-5", "WheelSectors"},    {"WheelSectors = 1x:5", "WheelSectors"},
      {"WheelFreeSpinWait = 10", "WheelFreeSpinWait"}, {"WheelFreeSpinWait = 0:60:00", "WheelFreeSpinWait"},
      {"WheelFreeSpinWait = 0:0:0:1", "WheelFreeSpinWait"}, {"WheelTurnCost = -1", "WheelTurnCost"},
      {"WheelTurnCost = 3 coins", "WheelTurnCost"},
  };
  // The checks do not stop the loop, so one run reports each bad line. Minutes of 60 are refused
  // here, while 26 hours pass in the test above: only the hours may run over.
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(DeploymentSettings::parse(kIds + c.line + "\n", error)) << c.line;
    EXPECT_NE(error.find(c.key), std::string::npos) << c.line << " -> " << error;
  }
}

TEST(WheelSettings, TheCommittedFileHoldsTheDefaults) {
  std::string error;
  // The path starts from the source directory given at build time, so the test does not depend on
  // the working directory.
  auto settings = DeploymentSettings::load(LUDO_SOURCE_DIR "/config/deployment.conf", error);
  ASSERT_TRUE(settings) << error;
  // Compared with a freshly constructed object, not with active(), which apply() changes.
  EXPECT_EQ(settings->wheel.sectors, WheelSettings{}.sectors);
  EXPECT_EQ(settings->wheel.TurnCost, 300);
  EXPECT_EQ(settings->wheel.waitSeconds, 10);
}

}  // namespace
