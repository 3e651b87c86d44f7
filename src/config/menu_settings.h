#pragma once

#include <string>

namespace config {

// The main menu of this deployment: the privacy-policy address, and the
// coins command, a name that adds a million coins instead of renaming the
// player. The command hands out coins to whoever types it, so it is off
// unless a deployment (a test server) switches it on.
struct MenuSettings {
  std::string privacyPolicyUrl = "https://ludo-online.example/privacy";
  bool coinsCommandEnabled = false;
  std::string coinsCommandText = "Trick:GiveGold";

  // The settings in use, the defaults until DeploymentSettings::apply.
  static MenuSettings& active();

  // Reads "PrivacyPolicyUrl" (an http or https address), "CoinsCommand"
  // ("on" or "off") and "CoinsCommandText" (not empty) from a settings line's
  // key and value; false when the key is not one of them. A malformed value
  // sets `error`.
  bool read(const std::string& key, const std::string& value, std::string& error);
};

}  // namespace config
