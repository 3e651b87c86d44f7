#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/backend/attempt_limiter.h"
#include "server/backend/rate_limiter.h"
#include "server/backend/recovery_mailer.h"
#include "server/backend/room_token_signer.h"
#include "server/backend/session_tickets.h"
#include "server/backend/social_provider.h"

namespace server {

class Storage;

// What every operation handler may use: storage, the secrets' helpers and the clock.
struct BackendContext {
  Storage& storage;
  std::function<std::int64_t()> now;  // Unix seconds
  RoomTokenSigner roomTokens;
  SessionTickets sessions;
  RecoveryMailer mailer;
  std::unique_ptr<SocialProvider> social;
  AttemptLimiter signInFailures;  // by account e-mail address
  RateLimiter recoveryMails;      // by account
};

// One validated request: its body and the signed-in caller (empty for public operations).
struct BackendRequest {
  const boost::json::object& body;
  std::string callerId;
};

}  // namespace server
