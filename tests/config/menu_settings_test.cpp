// The main menu's deployment settings: the coins command is off unless a
// deployment switches it on, and malformed values are refused.
#include <gtest/gtest.h>

#include <string>

#include "config/deployment_settings.h"

namespace {

using config::DeploymentSettings;
using config::MenuSettings;

// Holds just the four identifiers and no menu key, so parsing it alone shows the defaults. It ends
// in a newline because the tests append lines to it.
const std::string kMenuIds =
    "PhotonAppID = 0123abcd-0000-4000-8000-00000000beef\n"
    "PhotonChatID = fedcba98-7654-4321-8000-000000000001\n"
    "PlayFabTitleID = A1B2C\n"
    "adMobAndroidID = ca-app-pub-1234567890123456/0987654321\n";

// Parses twice, first without menu keys for the defaults and then with them for the values set.
TEST(MenuSettings, TheCoinsCommandIsOffUnlessSetAndItsTextDefaults) {
  std::string error;
  auto settings = DeploymentSettings::parse(kMenuIds, error);
  ASSERT_TRUE(settings) << error;
  EXPECT_FALSE(settings->menu.coinsCommandEnabled);
  EXPECT_EQ(settings->menu.coinsCommandText, "Trick:GiveGold");

  settings = DeploymentSettings::parse(
      kMenuIds + "CoinsCommand = on\nCoinsCommandText = Give me gold\nPrivacyPolicyUrl = https://a.example/p\n",
      error);
  ASSERT_TRUE(settings) << error;
  EXPECT_TRUE(settings->menu.coinsCommandEnabled);
  EXPECT_EQ(settings->menu.coinsCommandText, "Give me gold");
  // A copy, not a reference, since apply() overwrites the process-wide settings. The checks before
  // the restore are EXPECTs, so a failing one does not leave the coins command switched on for
  // later tests.
  const MenuSettings before = MenuSettings::active();
  settings->apply();
  EXPECT_EQ(MenuSettings::active().privacyPolicyUrl, "https://a.example/p");
  EXPECT_TRUE(MenuSettings::active().coinsCommandEnabled);
  MenuSettings::active() = before;
}

// The default text applies only when its key is absent, so a key with an empty value is an error.
// The switch does not take "yes" for "on", and a file address is no policy link.
TEST(MenuSettings, MalformedValuesAreRefusedNamingTheKey) {
  const struct {
    const char* line;
    const char* key;
  } cases[] = {
      {"CoinsCommand = yes\n", "CoinsCommand"},
      {"CoinsCommandText =\n", "CoinsCommandText"},
      {"PrivacyPolicyUrl = file:///etc/passwd\n", "PrivacyPolicyUrl"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(DeploymentSettings::parse(kMenuIds + c.line, error)) << c.line;
    EXPECT_NE(error.find(c.key), std::string::npos) << error;
  }
}

}  // namespace
