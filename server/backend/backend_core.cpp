/*
 * Runs one backend request from operation name to reply. call() wraps dispatch(), which finds the
 * operation, checks the body, resolves the session ticket to an account where the operation needs
 * one, and hands over to a plain function from a constant table. Handlers share one
 * BackendContext, built in the constructor and holding the storage, clock, token helpers and
 * limiters. The order of checks in dispatch() matters, because handlers rely on a body of the
 * right shape and a filled caller id.
 */
#include "server/backend/backend_core.h"

#include <chrono>
#include <iostream>

#include "protocol/handler_table.h"
#include "protocol/operations.h"
#include "server/backend/backend_context.h"
#include "server/backend/player_data_handlers.h"
#include "server/backend/request_fields.h"
#include "server/backend/sign_in_handlers.h"
#include "server/backend/social_graph_handlers.h"
#include "server/storage/storage.h"

namespace server {

namespace {

using protocol::Access;
using protocol::BackendOp;
using protocol::ErrorCode;
using Handler = BackendReply (*)(BackendContext&, const BackendRequest&);

// dispatch() picks a handler by the numeric id of the operation found, so a new operation needs an
// entry here as well as in the protocol's list.
constexpr auto kHandlers = protocol::bindHandlers<BackendOp, Handler>({
    {BackendOp::LoginWithCustomID, loginWithCustomId},
    {BackendOp::RegisterWithEmail, registerWithEmail},
    {BackendOp::LoginWithEmail, loginWithEmail},
    {BackendOp::SendAccountRecoveryEmail, sendAccountRecoveryEmail},
    {BackendOp::ResetPassword, resetPassword},
    {BackendOp::LoginWithSocialToken, loginWithSocialToken},
    {BackendOp::LinkSocialAccount, linkSocialAccount},
    {BackendOp::GetRoomServiceToken, getRoomServiceToken},
    {BackendOp::GetUserData, getUserData},
    {BackendOp::UpdateUserData, updateUserData},
    {BackendOp::UpdateDisplayName, updateDisplayName},
    {BackendOp::GetPlayerStatistics, getPlayerStatistics},
    {BackendOp::UpdatePlayerStatistics, updatePlayerStatistics},
    {BackendOp::GetFriendsList, getFriendsList},
    {BackendOp::AddFriend, addFriend},
    {BackendOp::RemoveFriend, removeFriend},
    {BackendOp::GetLeaderboard, getLeaderboard},
    {BackendOp::GetLeaderboardAroundPlayer, getLeaderboardAroundPlayer},
    {BackendOp::GetServerTime, getServerTime},
});
// Stops the build when the table and the protocol's count of backend operations differ; dispatch()
// makes no range check of its own before indexing.
static_assert(kHandlers.size() == protocol::kBackendOps);

// Wall-clock time cut to whole seconds. It follows adjustments of the system clock, so two calls
// may go backwards.
std::int64_t systemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The ticket passed beside the body wins over the body's "session" field, and a field that is not
// a string counts as no ticket. The result is a view into one of the two arguments, so both must
// outlive its use.
std::string_view sessionOf(std::string_view session, const boost::json::object& body) {
  if (!session.empty()) return session;
  const boost::json::value* field = body.if_contains("session");
  return field != nullptr && field->is_string() ? std::string_view(field->get_string()) : std::string_view();
}

}  // namespace

BackendCore::BackendCore(Storage& storage, Options options)
    : BackendCore(storage, std::move(options), systemSeconds) {}

// The context is filled by position, so these initializers must keep the order of BackendContext's
// members. The storage is held by reference and must outlive this object; the null pointer is the
// social provider, absent until setSocialProvider().
BackendCore::BackendCore(Storage& storage, Options options, std::function<std::int64_t()> nowSeconds)
    : context_(new BackendContext{
          storage, std::move(nowSeconds), RoomTokenSigner(options.tokenSecret, options.tokenLifetimeSeconds),
          SessionTickets(storage), RecoveryMailer(options.dataDir / "outbox", options.mailFrom), nullptr,
          AttemptLimiter(options.accountSignIns), RateLimiter(options.recoveryMailsPerAccount)}),
      maxValueBytes_(options.maxValueBytes) {}

// Defined here because the header only declares BackendContext, and unique_ptr needs the complete
// type to delete it.
BackendCore::~BackendCore() = default;

// Replaces the pointer without a lock, so a call() running at the same time could see the old
// provider destroyed.
void BackendCore::setSocialProvider(std::unique_ptr<SocialProvider> provider) {
  context_->social = std::move(provider);
}

// Reads the account afresh so that the stamp comes from the password hash stored now, not the one
// at the time of signing. An unknown user id is passed on with an empty stamp, and verify()
// decides.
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
  return replyError(ErrorCode::Internal, "the server could not complete the request");
}

// Looks the operation up in the backend's table, checks the body against its row and the caller's
// right to it, then runs the handler bound to its id.
BackendReply BackendCore::dispatch(std::string_view op, const boost::json::object& body,
                                   std::string_view session) {
  const protocol::OperationSpec* operation = protocol::findOperation(protocol::Service::Backend, op);
  if (operation == nullptr) {
    return replyError(ErrorCode::UnknownOp, "unknown operation \"" + std::string(op) + "\"");
  }
  // Comes before the session lookup, so a malformed body gets its own error even from a caller who
  // is not signed in. Handlers read required fields with at(), which would throw and end as
  // INTERNAL if this check were skipped.
  if (auto invalid = protocol::checkRequest(*operation, body, maxValueBytes_)) {
    return replyError(invalid->code, std::move(invalid->message));
  }
  // Holds a reference to the body, not a copy; callerId stays empty for public operations.
  BackendRequest request{body, {}};
  if (operation->access != Access::Public) {
    auto caller = context_->sessions.accountOf(sessionOf(session, body), context_->now());
    if (!caller) {
      return replyError(ErrorCode::NotSignedIn,
                        "sign in first: the session ticket is missing, unknown or expired");
    }
    request.callerId = std::move(*caller);
  }
  // A caller "A1" who sends playerId "B2" is refused here; one who leaves the field out passes,
  // and the write handlers act on callerId.
  if (operation->access == Access::Owner) {
    const std::string_view playerId = textField(body, "playerId");
    if (!playerId.empty() && playerId != request.callerId) {
      return replyError(ErrorCode::NotAllowed, "a player can change only their own data");
    }
  }
  return kHandlers[operation->id](*context_, request);
}

}  // namespace server
