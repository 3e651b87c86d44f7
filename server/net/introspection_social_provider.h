#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/backend/social_provider.h"

namespace server {

// Asks the social network's OAuth 2.0 provider about a token before any social sign-in or link
// (RFC 7662 token introspection): the token must be active, issued to this game's client and not
// expired, and its subject is the social user id. The graph's friends list of a player comes
// with his own token. The server authenticates to the introspection
// endpoint with its own credential (a setting, never logged).
class IntrospectionSocialProvider : public SocialProvider {
 public:
  struct Settings {
    std::string introspectionUrl;
    std::string clientId;
    std::string credential;
    // The graph base address for the players' friends lists; empty: none are listed.
    std::string graphUrl;
    long timeoutMs = 10'000;
  };

  explicit IntrospectionSocialProvider(Settings settings);

  std::optional<std::string> userIdForToken(std::string_view accessToken, std::string* why) override;
  // The ids in the graph's "me/friends" list, asked with the player's own token.
  std::optional<std::vector<std::string>> friendsOf(std::string_view accessToken, std::string* why) override;

  // Reads an introspection answer at time `now` (seconds since the epoch); the reason when the
  // token is refused.
  static std::optional<std::string> readAnswer(const std::string& body, std::string_view clientId, long long now,
                                               std::string* why);

 private:
  Settings settings_;
};

}  // namespace server
