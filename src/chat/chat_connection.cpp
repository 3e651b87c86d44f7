/*
 * Keeps one chat connection alive by turning each failure into a single timed retry on the owner
 * component. A refused connect and a lost connection both end in retryLater(), which calls back
 * through the hooks to connect again or to renew the token first. A successful subscription resets
 * the wait, while stopped_ ends connecting and retrying for good.
 */
#include "chat/chat_connection.h"

#include <algorithm>

#include "engine/component.h"
#include "engine/device.h"
#include "engine/log.h"
#include "match/game_manager.h"
#include "services/service_hub.h"

namespace chat {
namespace {

constexpr const char* kRetryName = "connectToChat";
// The chat service's answer to a missing, forged or expired token.
constexpr const char* kAuthFailed = "AUTH_FAILED";

}  // namespace

ChatConnection::ChatConnection(engine::Component& owner, services::ChatService& service, std::string ownId,
                               Hooks hooks)
    : owner_(owner), service_(service), ownId_(std::move(ownId)), hooks_(std::move(hooks)) {
  service_.addListener(*this);
}

// The chat client may be gone already when the device shuts down: the hub
// then no longer names it.
ChatConnection::~ChatConnection() {
  // The timed retry captures this object, so it must not outlive it.
  owner_.cancelInvoke(kRetryName);
  if (services::ServiceHub::of(owner_.device()).chat == &service_) service_.removeListener(*this);
}

void ChatConnection::connect(const std::string& appId, const std::string& version, const services::CustomAuth& auth) {
  if (stopped_) return;
  service_.connect(appId, version, auth, {}, [this](const services::ServiceError& error) {
    owner_.device().log().warn("Chat connection error " + error.message);
    retryLater(error.code == kAuthFailed);
  });
}

void ChatConnection::onConnected() { service_.subscribe({kChannel}, {}, {}); }

void ChatConnection::onSubscribed(const std::vector<std::string>& /*channels*/) {
  owner_.device().log().info("Subscribed to CHAT - set online status!");
  // Reset only here and not in onConnected(), so a connection that drops before it is subscribed
  // keeps the longer wait.
  retryDelay_ = kFirstRetrySeconds;
  service_.setOnlineStatus(services::chat_status::Online, {}, {});
}

void ChatConnection::onDisconnected(const std::string& cause) {
  if (cause == kSignedInElsewhere) {
    owner_.device().log().warn("Chat stopped: signed in elsewhere");
    stopped_ = true;
    owner_.cancelInvoke(kRetryName);
    if (hooks_.signedInElsewhere) hooks_.signedInElsewhere();
    return;
  }
  owner_.device().log().info("Chat disconnected - Reconnect");
  retryLater(false);
}

// One retry at a time: a refused connect is followed by its disconnection report too.
void ChatConnection::retryLater(bool renewToken) {
  if (stopped_) return;
  const bool renewing = renewToken && hooks_.renewToken;
  // A waiting retry is kept, so the report that follows a refusal neither restarts the wait nor
  // doubles it again. Only a token renewal replaces it, and a plain retry cannot push a waiting
  // renewal aside.
  if (owner_.isInvoking(kRetryName) && !renewing) return;
  owner_.cancelInvoke(kRetryName);
  const double delay = retryDelay_;
  // Without a success in between, the waits are 1, 2, 4, 8, 16, 32 and then 60 seconds, as 64 is
  // cut to the cap.
  retryDelay_ = std::min(retryDelay_ * 2, kLongestRetrySeconds);
  owner_.invoke(kRetryName, delay, [this, renewing] {
    if (stopped_) return;
    if (renewing) hooks_.renewToken();
    else if (hooks_.reconnect) hooks_.reconnect();
  });
}

void ChatConnection::onPrivateMessage(const std::string& sender, const std::string& message) {
  // The player's own messages are ignored, so an invitation sent from here is not taken for a
  // received one.
  if (sender == ownId_) return;
  const auto invitation = parseInvitation(message);
  if (invitation && hooks_.invitation) hooks_.invitation(*invitation);
}

void ChatConnection::onStatusUpdate(const std::string& userId, int status) {
  owner_.device().log().info("Status change for: " + userId + " to: " + std::to_string(status));
  auto& statuses = owner_.device().singleton<match::GameManager>().friendsStatuses;
  // Each entry holds a user id and the status as text. A known user's entry is overwritten, so
  // repeated updates do not lengthen the list.
  const auto known = std::find_if(statuses.begin(), statuses.end(),
                                  [&userId](const auto& pair) { return !pair.empty() && pair[0] == userId; });
  if (known != statuses.end()) (*known)[1] = std::to_string(status);
  else statuses.push_back({userId, std::to_string(status)});
  if (hooks_.friendStatus) hooks_.friendStatus(status, userId);
}

}  // namespace chat
