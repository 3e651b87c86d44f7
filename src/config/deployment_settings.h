#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "config/ad_settings.h"
#include "config/menu_settings.h"
#include "config/social_provider_settings.h"
#include "config/wheel_settings.h"

namespace config {

// The deployment settings of a client: the service identifiers and the
// fortune wheel, the ad servers and the main menu, read from a settings file of "Key = value" lines
// ('#' starts a comment).
class DeploymentSettings {
 public:
  // Reads and validates the file; on failure `error` is one line naming the
  // key and the expected form, and nothing is applied.
  static std::optional<DeploymentSettings> load(const std::filesystem::path& file, std::string& error);
  // Parses settings text (the file's content); same contract as load.
  static std::optional<DeploymentSettings> parse(const std::string& text, std::string& error);

  // Copies the identifiers into StaticStrings, the wheel into WheelSettings::active(), the
  // ad servers into AdSettings::active() and the menu into MenuSettings::active(); done once
  // at start.
  void apply() const;

  std::string PhotonAppID;
  std::string PhotonChatID;
  std::string PlayFabTitleID;
  std::string adMobAndroidID;
  // Optional; the defaults when the file leaves them out.
  WheelSettings wheel;
  // Optional; no ads when the file leaves them out.
  AdSettings ads;
  // Optional; not configured when the file names no social provider.
  SocialProviderSettings social;
  MenuSettings menu;
  // Optional client settings, e.g. "Server" (ws://host:port).
  std::map<std::string, std::string> extra;
};

// Form checks of the four identifiers.
bool isServiceAppId(const std::string& value);
bool isTitleId(const std::string& value);
bool isAdUnitId(const std::string& value);

}  // namespace config
