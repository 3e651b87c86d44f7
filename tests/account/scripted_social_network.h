#pragma once

// The social network of a test: its login answers and graph answers are set
// by the test, and every answer arrives on a later frame as a real network's
// would. The server side checks the same tokens with ScriptedSocialProvider.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device.h"
#include "server/backend/social_provider.h"
#include "services/social_network.h"

namespace account::test {

inline std::string socialTokenFor(const std::string& user) { return "social-token-of-" + user + "-0123456789"; }

// Accepts exactly the tokens socialTokenFor makes.
class ScriptedSocialProvider : public server::SocialProvider {
 public:
  std::optional<std::string> userIdForToken(std::string_view token, std::string* why) override {
    constexpr std::string_view prefix = "social-token-of-";
    constexpr std::string_view suffix = "-0123456789";
    if (token.starts_with(prefix) && token.ends_with(suffix) && token.size() > prefix.size() + suffix.size()) {
      return std::string(token.substr(prefix.size(), token.size() - prefix.size() - suffix.size()));
    }
    if (why) *why = "unknown token";
    return std::nullopt;
  }
};

class ScriptedSocialNetwork : public services::SocialNetwork {
 public:
  explicit ScriptedSocialNetwork(engine::Device& device) : device_(device) {}

  // The script
  // The user the next login logs in as; empty: the player cancels.
  std::string nextLoginUser;
  std::string profileName = "Social Player";
  std::string pictureUrl = "https://pictures.example/social.png";
  bool pictureFails = false;
  // The next login's token is one the server's provider refuses.
  bool forgedToken = false;
  std::vector<std::string> requestedPaths;

  void init(std::function<void(bool)>, services::DoneCallback ok, services::ErrorCallback) override {
    device_.post([this, ok] {
      initialized_ = true;
      if (ok) ok();
    });
  }
  bool isInitialized() const override { return initialized_; }
  void activateApp() override {}

  void logInWithReadPermissions(const std::vector<std::string>& permissions,
                                services::ResultCallback<services::AccessToken> ok,
                                services::ErrorCallback err) override {
    device_.post([this, permissions, ok, err] {
      if (nextLoginUser.empty()) {
        if (err) err({services::errc::Cancelled, "the player cancelled"});
        return;
      }
      token_ = services::AccessToken{nextLoginUser, forgedToken ? "forged-" + nextLoginUser : socialTokenFor(nextLoginUser),
                                     permissions};
      if (ok) ok(*token_);
    });
  }
  bool isLoggedIn() const override { return token_.has_value(); }
  std::optional<services::AccessToken> accessToken() const override { return token_; }
  // The token a returning player's network still holds from an earlier run.
  void restoreToken(const std::string& user) { token_ = services::AccessToken{user, socialTokenFor(user), {}}; }

  void graphRequest(const std::string& path, services::ResultCallback<services::GraphResult> ok,
                    services::ErrorCallback err) override {
    requestedPaths.push_back(path);
    device_.post([this, path, ok, err] {
      if (path.find("picture") != std::string::npos) {
        if (pictureFails) {
          if (err) err({"GRAPH", "picture unavailable"});
          return;
        }
        if (ok) ok({R"({"picture":{"data":{"url":")" + pictureUrl + R"("}}})", {}});
        return;
      }
      if (ok) ok({R"({"name":")" + profileName + R"(","id":"1"})", {}});
    });
  }
  void appRequest(const std::string&, const std::vector<std::string>&,
                  services::ResultCallback<services::AppRequestResult>, services::ErrorCallback err) override {
    device_.post([err] {
      if (err) err({services::errc::Unavailable, "not scripted"});
    });
  }
  void shareLink(const std::string&, const std::string&, const std::string&,
                 services::ResultCallback<services::ShareLinkResult>, services::ErrorCallback err) override {
    device_.post([err] {
      if (err) err({services::errc::Unavailable, "not scripted"});
    });
  }

 private:
  engine::Device& device_;
  bool initialized_ = false;
  std::optional<services::AccessToken> token_;
};

}  // namespace account::test
