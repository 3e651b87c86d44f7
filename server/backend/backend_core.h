#pragma once

#include <boost/json/object.hpp>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "server/backend/attempt_limiter.h"
#include "server/backend/backend_reply.h"
#include "server/backend/rate_limiter.h"
#include "server/backend_port.h"

namespace server {

class Storage;  // server/storage/storage.h
class SocialProvider;
struct BackendContext;

// The account backend: sign-in, player data, friends, leaderboards and room-service tokens,
// one operation per request (the operations and their bodies: docs/protocol-backend.md).
// Safe to call from several threads when the storage is.
class BackendCore : public BackendPort {
 public:
  struct Options {
    std::filesystem::path dataDir;  // recovery mails go to <dataDir>/outbox/
    std::string tokenSecret;        // signs room-service tokens; must not be empty
    int tokenLifetimeSeconds = 3600;
    std::size_t maxValueBytes = 10000;  // per user-data value
    AttemptLimiter::Policy accountSignIns;  // failed e-mail sign-ins per account
    RateLimiter::Policy recoveryMailsPerAccount{1.0 / 60, 3};
    std::string mailFrom = "no-reply@localhost";  // the From: of recovery mails
  };

  // Throws std::invalid_argument for an empty token secret.
  BackendCore(Storage& storage, Options options);
  // The same with the clock in Unix seconds given, for tests that move time.
  BackendCore(Storage& storage, Options options, std::function<std::int64_t()> nowSeconds);
  ~BackendCore() override;
  BackendCore(const BackendCore&) = delete;
  BackendCore& operator=(const BackendCore&) = delete;

  // Requests
  // op: backend operation name (e.g. "LoginWithCustomID"); session: the session ticket of the
  // caller (empty when none; a body field "session" is used then). Never throws; every bad
  // request gets ok=false with a code and a readable message, and changes nothing.
  BackendReply call(std::string_view op, const boost::json::object& body, std::string_view session) override;

  // Room-service tokens
  // True when token is a valid, unexpired room-service token for userId; why gets a reason
  // otherwise.
  bool verifyRoomToken(std::string_view userId, std::string_view token, std::string* why) const override;

  // Social sign-in
  // Sets the checker of social access tokens; without one, social sign-in and linking are
  // refused with SOCIAL_SIGN_IN_UNAVAILABLE. Call before serving requests.
  void setSocialProvider(std::unique_ptr<SocialProvider> provider);

 private:
  BackendReply dispatch(std::string_view op, const boost::json::object& body, std::string_view session);

  std::unique_ptr<BackendContext> context_;
  std::size_t maxValueBytes_;
};

}  // namespace server
