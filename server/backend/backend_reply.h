#pragma once

#include <boost/json/object.hpp>
#include <string>
#include <string_view>

namespace server {

// The answer to one backend request: a body on success, a code and a readable message otherwise.
struct BackendReply {
  bool ok = true;
  boost::json::object body;
  std::string code;
  std::string message;
};

BackendReply replyOk(boost::json::object body = {});
BackendReply replyError(std::string_view code, std::string message);
// ACCOUNT_NOT_FOUND naming the id.
BackendReply replyUnknownPlayer(std::string_view id);

// Error codes, one per kind of refusal; docs/protocol-backend.md lists when each is sent.
namespace backend_error {
inline constexpr std::string_view kUnknownOp = "UNKNOWN_OP";
inline constexpr std::string_view kBadBody = "BAD_BODY";
inline constexpr std::string_view kNotSignedIn = "NOT_SIGNED_IN";
inline constexpr std::string_view kNotAllowed = "NOT_ALLOWED";
inline constexpr std::string_view kAccountNotFound = "ACCOUNT_NOT_FOUND";
inline constexpr std::string_view kInvalidEmailAddress = "INVALID_EMAIL_ADDRESS";
inline constexpr std::string_view kInvalidPassword = "INVALID_PASSWORD";
inline constexpr std::string_view kEmailAddressNotAvailable = "EMAIL_ADDRESS_NOT_AVAILABLE";
inline constexpr std::string_view kInvalidEmailOrPassword = "INVALID_EMAIL_OR_PASSWORD";
inline constexpr std::string_view kInvalidRecoveryCode = "INVALID_RECOVERY_CODE";
inline constexpr std::string_view kSocialSignInUnavailable = "SOCIAL_SIGN_IN_UNAVAILABLE";
inline constexpr std::string_view kInvalidSocialToken = "INVALID_SOCIAL_TOKEN";
inline constexpr std::string_view kLinkedAccountAlreadyClaimed = "LINKED_ACCOUNT_ALREADY_CLAIMED";
inline constexpr std::string_view kAccountAlreadyLinked = "ACCOUNT_ALREADY_LINKED";
inline constexpr std::string_view kNameNotAvailable = "NAME_NOT_AVAILABLE";
inline constexpr std::string_view kLimitExceeded = "LIMIT_EXCEEDED";
inline constexpr std::string_view kAlreadyFriends = "ALREADY_FRIENDS";
inline constexpr std::string_view kNotFriends = "NOT_FRIENDS";
inline constexpr std::string_view kStatisticNotWritable = "STATISTIC_NOT_WRITABLE";
inline constexpr std::string_view kTooManyAttempts = "TOO_MANY_ATTEMPTS";
inline constexpr std::string_view kRateLimited = "RATE_LIMITED";
inline constexpr std::string_view kServerBusy = "SERVER_BUSY";
inline constexpr std::string_view kInternal = "INTERNAL";
}  // namespace backend_error

}  // namespace server
