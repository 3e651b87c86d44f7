#pragma once

#include <functional>
#include <string>

#include "chat/invitation_message.h"
#include "services/chat_service.h"

namespace engine {
class Component;
}

namespace chat {

// The game's side of the chat service, owned by PlayFabManager: connection, the channel, the own
// online status, friends' statuses and received invitations. A lost connection is tried again
// after a wait that doubles up to a cap; a refused token is renewed first; a connection taken
// over by another device of the same account stops for good, as the two would otherwise take
// it from each other for ever.
class ChatConnection : public services::ChatListener {
 public:
  static constexpr const char* kChannel = "invitationsChannel";
  static constexpr const char* kSignedInElsewhere = "signed in elsewhere";
  static constexpr double kFirstRetrySeconds = 1.0;
  static constexpr double kLongestRetrySeconds = 60.0;

  struct Hooks {
    // Connects again with the current token (PlayFabManager.connectToChat).
    std::function<void()> reconnect;
    // Gets a new token, then connects again.
    std::function<void()> renewToken;
    // A friend's status, for the friends window.
    std::function<void(int status, const std::string& userId)> friendStatus;
    // A valid invitation from another player.
    std::function<void(const Invitation& invitation)> invitation;
    // The account connected to chat on another device: this one stopped.
    std::function<void()> signedInElsewhere;
  };

  // Listens to `service` until destroyed; timed retries run on `owner`.
  ChatConnection(engine::Component& owner, services::ChatService& service, std::string ownId, Hooks hooks);
  ~ChatConnection() override;
  ChatConnection(const ChatConnection&) = delete;
  ChatConnection& operator=(const ChatConnection&) = delete;

  // Connects with the chat application id, the version text and the credentials.
  void connect(const std::string& appId, const std::string& version, const services::CustomAuth& auth);
  // The wait before the next retry.
  double retryDelay() const { return retryDelay_; }
  bool stopped() const { return stopped_; }

  void onConnected() override;
  void onDisconnected(const std::string& cause) override;
  void onSubscribed(const std::vector<std::string>& channels) override;
  void onPrivateMessage(const std::string& sender, const std::string& message) override;
  void onStatusUpdate(const std::string& userId, int status) override;

 private:
  void retryLater(bool renewToken);

  engine::Component& owner_;
  services::ChatService& service_;
  std::string ownId_;
  Hooks hooks_;
  double retryDelay_ = kFirstRetrySeconds;
  bool stopped_ = false;
};

}  // namespace chat
