#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace server {

// Checks social-network access tokens for the backend: a valid token names one social user.
class SocialProvider {
 public:
  virtual ~SocialProvider() = default;
  // The social user id the token belongs to; nullopt with a reason in why when the token is
  // not valid. May be called from several threads at once.
  virtual std::optional<std::string> userIdForToken(std::string_view accessToken, std::string* why) = 0;
};

}  // namespace server
