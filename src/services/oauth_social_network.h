#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "services/social_network.h"

namespace engine {
class Device;
}

namespace services {

// Where the social network's OAuth 2.0 provider is, and this game's public client id there.
struct OAuthProvider {
  std::string authorizationUrl;
  std::string tokenUrl;
  std::string graphUrl;
  std::string clientId;
};

// The social network as a desktop app signs in (RFC 8252): the system browser opens the
// provider's authorization page with a fresh state and a PKCE S256 challenge; a listener on
// 127.0.0.1 takes the one redirect back and checks its state; the code is redeemed with the
// verifier for an access token. No redirect within the login time is a cancelled login. The
// token is kept in the device's protected store and registered as a log secret. Graph requests
// carry it as a bearer token. Network work runs on threads of its own; every answer reaches the
// game on the device's main thread.
class OAuthSocialNetwork : public SocialNetwork {
 public:
  static constexpr const char* kTokenKey = "social_access_token";
  static constexpr const char* kUserKey = "social_user_id";

  struct Options {
    double loginSeconds = 180;
    long requestTimeoutMs = 15'000;
    std::size_t maxAnswerBytes = std::size_t{1} << 20;
  };

  OAuthSocialNetwork(engine::Device& device, OAuthProvider provider);
  OAuthSocialNetwork(engine::Device& device, OAuthProvider provider, Options options);
  // Stops a login that waits and waits for every request to end.
  ~OAuthSocialNetwork() override;
  OAuthSocialNetwork(const OAuthSocialNetwork&) = delete;
  OAuthSocialNetwork& operator=(const OAuthSocialNetwork&) = delete;

  // SocialNetwork
  void init(std::function<void(bool isGameShown)> onGameShown, DoneCallback ok, ErrorCallback err) override;
  bool isInitialized() const override { return initialized_; }
  void activateApp() override {}
  void logInWithReadPermissions(const std::vector<std::string>& permissions, ResultCallback<AccessToken> ok,
                                ErrorCallback err) override;
  bool isLoggedIn() const override { return token_.has_value(); }
  std::optional<AccessToken> accessToken() const override { return token_; }
  void graphRequest(const std::string& path, ResultCallback<GraphResult> ok, ErrorCallback err) override;
  void appRequest(const std::string& message, const std::vector<std::string>& recipients,
                  ResultCallback<AppRequestResult> ok, ErrorCallback err) override;
  void shareLink(const std::string& url, const std::string& title, const std::string& description,
                 ResultCallback<ShareLinkResult> ok, ErrorCallback err) override;

 private:
  struct LoginResult;
  LoginResult runLogin(int listener, const std::string& redirect, const std::string& state,
                       const std::string& verifier, const std::vector<std::string>& permissions);
  void finishLogin(LoginResult result, const ResultCallback<AccessToken>& ok, const ErrorCallback& err);
  // Runs `work` on a thread of its own and hands its answer to `done` on the main thread.
  void background(std::function<std::function<void()>()> work);
  std::string graphUrl(const std::string& path) const;

  engine::Device& device_;
  OAuthProvider provider_;
  Options options_;
  bool initialized_ = false;
  bool loginPending_ = false;
  std::optional<AccessToken> token_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::atomic<bool> stopping_{false};
  std::mutex threadsMutex_;
  std::vector<std::thread> threads_;
};

}  // namespace services
