#pragma once

#include <map>
#include <optional>
#include <string>

namespace config {

// The OAuth 2.0 provider the client signs players in with, from the deployment settings: its
// authorization, token and graph base addresses and this game's public client id. Each address
// is https, or http to the loopback host only. Not configured when the settings name none.
struct SocialProviderSettings {
  static constexpr const char* kAuthorizationKey = "SocialAuthorizationURL";
  static constexpr const char* kTokenKey = "SocialTokenURL";
  static constexpr const char* kGraphKey = "SocialGraphURL";
  static constexpr const char* kClientIdKey = "SocialClientID";

  std::string authorizationUrl;
  std::string tokenUrl;
  std::string graphUrl;
  std::string clientId;

  bool configured() const { return !clientId.empty(); }

  // Reads the four keys out of the settings' other keys: all of them or none. On a missing key
  // or a bad address `error` names it and nothing is returned.
  static std::optional<SocialProviderSettings> read(const std::map<std::string, std::string>& keys,
                                                    std::string& error);
  // The provider of this process, set once at start.
  static SocialProviderSettings& active();
};

// https://host..., or http://127.0.0.1, localhost or [::1] (with a port and path or not).
bool isProviderUrl(const std::string& url);

}  // namespace config
