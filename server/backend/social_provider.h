#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// Checks social-network access tokens for the backend: a valid token names one social user.
class SocialProvider {
 public:
  virtual ~SocialProvider() = default;
  // The social user id the token belongs to; nullopt with a reason in why when the token is
  // not valid. May be called from several threads at once.
  virtual std::optional<std::string> userIdForToken(std::string_view accessToken, std::string* why) = 0;
  // The social user ids of the token's user's friends; nullopt with a reason in why when they
  // cannot be had. A provider without a friends list has none.
  virtual std::optional<std::vector<std::string>> friendsOf(std::string_view /*accessToken*/, std::string* why) {
    if (why != nullptr) *why = "the social provider lists no friends";
    return std::nullopt;
  }
};

}  // namespace server
