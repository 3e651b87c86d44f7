#pragma once

#include <string>
#include <string_view>

namespace config {

// Where this deployment's ads come from: one ad server per interstitial network and one for
// rewarded videos, and the house-ads server. An empty address means that network never fills.
// Addresses are https, or http to this machine, unless plain http is allowed explicitly.
struct AdSettings {
  std::string audienceNetworkServer;
  std::string adMobServer;
  std::string chartboostServer;
  std::string videoServer;
  // Base of the house-ads addresses; its path ends with "/ServerVarnok/".
  std::string houseAdsServer;
  bool allowPlainHttp = false;

  // The settings in use, all empty until DeploymentSettings::apply.
  static AdSettings& active();

  // Reads one of "AdServerAudienceNetwork", "AdServerAdMob", "AdServerChartboost",
  // "AdServerVideo", "HouseAdsServer" and "AdServerPlainHttp" (yes/no); false when the key is
  // none of them. A malformed value sets `error`.
  bool read(const std::string& key, const std::string& value, std::string& error);
  // Checks every address against the scheme rule once all lines are read; false with `error`.
  bool check(std::string& error) const;
};

// An ad address this deployment may use: https with a host, or http to a loopback host
// (127.0.0.0/8, localhost, [::1]) or to any host when plainHttp is set. No blanks or controls.
bool isAllowedAdServer(std::string_view url, bool plainHttp);

}  // namespace config
