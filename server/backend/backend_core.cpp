#include "server/backend/backend_core.h"

#include <chrono>
#include <iostream>

#include "server/backend/backend_context.h"
#include "server/backend/backend_operations.h"
#include "server/backend/request_validator.h"
#include "server/storage/storage.h"

namespace server {

namespace {

namespace error = backend_error;

std::int64_t systemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string_view sessionOf(std::string_view session, const boost::json::object& body) {
  if (!session.empty()) return session;
  const boost::json::value* field = body.if_contains("session");
  return field != nullptr && field->is_string() ? std::string_view(field->get_string()) : std::string_view();
}

}  // namespace

BackendCore::BackendCore(Storage& storage, Options options)
    : BackendCore(storage, std::move(options), systemSeconds) {}

BackendCore::BackendCore(Storage& storage, Options options, std::function<std::int64_t()> nowSeconds)
    : context_(new BackendContext{
          storage, std::move(nowSeconds), RoomTokenSigner(options.tokenSecret, options.tokenLifetimeSeconds),
          SessionTickets(storage), RecoveryMailer(options.dataDir / "outbox", options.mailFrom), nullptr,
          AttemptLimiter(options.accountSignIns), RateLimiter(options.recoveryMailsPerAccount)}),
      maxValueBytes_(options.maxValueBytes) {}

BackendCore::~BackendCore() = default;

void BackendCore::setSocialProvider(std::unique_ptr<SocialProvider> provider) {
  context_->social = std::move(provider);
}

bool BackendCore::verifyRoomToken(std::string_view userId, std::string_view token, std::string* why) const {
  const auto account = context_->storage.findAccount(userId);
  const std::string stamp = account ? RoomTokenSigner::credentialStamp(account->passwordHash) : std::string();
  return context_->roomTokens.verify(userId, token, context_->now(), why, stamp);
}

// Failures of the server itself become INTERNAL; their text goes to the log, which never
// sees request bodies, so no password or ticket reaches it.
BackendReply BackendCore::call(std::string_view op, const boost::json::object& body,
                               std::string_view session) {
  try {
    return dispatch(op, body, session);
  } catch (const std::exception& failure) {
    std::clog << "backend: " << op << " failed: " << failure.what() << '\n';
  } catch (...) {
    std::clog << "backend: " << op << " failed\n";
  }
  return replyError(error::kInternal, "the server could not complete the request");
}

// Looks the operation up, checks the body against its row and the caller's right to it, then
// runs its handler.
BackendReply BackendCore::dispatch(std::string_view op, const boost::json::object& body,
                                   std::string_view session) {
  const BackendOperation* operation = findOperation(op);
  if (operation == nullptr) {
    return replyError(error::kUnknownOp, "unknown operation \"" + std::string(op) + "\"");
  }
  if (auto invalid = checkFields(*operation, body, RequestLimits{maxValueBytes_})) {
    return std::move(*invalid);
  }
  BackendRequest request{body, {}};
  if (operation->access != Access::Public) {
    auto caller = context_->sessions.accountOf(sessionOf(session, body), context_->now());
    if (!caller) {
      return replyError(error::kNotSignedIn,
                        "sign in first: the session ticket is missing, unknown or expired");
    }
    request.callerId = std::move(*caller);
  }
  if (operation->access == Access::Owner) {
    const std::string_view playerId = textField(body, "playerId");
    if (!playerId.empty() && playerId != request.callerId) {
      return replyError(error::kNotAllowed, "a player can change only their own data");
    }
  }
  return operation->handler(*context_, request);
}

}  // namespace server
