#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "services/service_error.h"

namespace services {

// The social network's access token of the logged-in user.
struct AccessToken {
  std::string userId;
  std::string tokenString;
  std::vector<std::string> permissions;  // granted permissions
};

// A successful graph request: the raw JSON answer, and the picture's bytes for picture answers.
struct GraphResult {
  std::string rawResult;
  std::vector<std::uint8_t> picture;
};

// The answer to an app request (invitation) or a link share that was not refused.
struct AppRequestResult {
  bool cancelled = false;
  std::string rawResult;
};
struct ShareLinkResult {
  bool cancelled = false;
  std::string postId;  // empty when the network returned none
};

// The social network: set-up, login, graph requests, invitations and link shares. A refusal or
// failure goes to the error callback with the network's error text as message.
class SocialNetwork {
 public:
  virtual ~SocialNetwork() = default;

  // Set-up
  // Initialises the network; onGameShown(false) while its own screens cover the game, true after.
  virtual void init(std::function<void(bool isGameShown)> onGameShown, DoneCallback ok,
                    ErrorCallback err) = 0;
  virtual bool isInitialized() const = 0;
  // Reports that the app was opened.
  virtual void activateApp() = 0;

  // Login
  // Asks the player to log in granting the read permissions; a cancelled login is "CANCELLED".
  virtual void logInWithReadPermissions(const std::vector<std::string>& permissions,
                                        ResultCallback<AccessToken> ok, ErrorCallback err) = 0;
  virtual bool isLoggedIn() const = 0;
  // The current access token; nothing before a login.
  virtual std::optional<AccessToken> accessToken() const = 0;

  // Requests
  // A GET graph request, e.g. "me?fields=name".
  virtual void graphRequest(const std::string& path, ResultCallback<GraphResult> ok, ErrorCallback err) = 0;
  // Sends an invitation; no recipients lets the player choose them.
  virtual void appRequest(const std::string& message, const std::vector<std::string>& recipients,
                          ResultCallback<AppRequestResult> ok, ErrorCallback err) = 0;
  // Posts a link with a title and description.
  virtual void shareLink(const std::string& url, const std::string& title, const std::string& description,
                         ResultCallback<ShareLinkResult> ok, ErrorCallback err) = 0;
};

}  // namespace services
