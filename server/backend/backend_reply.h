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
// AccountNotFound naming the id.
BackendReply replyUnknownPlayer(std::string_view id);

// Error codes, one per kind of refusal; docs/protocol-backend.md lists when each is sent.
namespace backend_error {
inline constexpr std::string_view kUnknownOperation = "UnknownOperation";
inline constexpr std::string_view kInvalidRequest = "InvalidRequest";
inline constexpr std::string_view kNotSignedIn = "NotSignedIn";
inline constexpr std::string_view kNotAllowed = "NotAllowed";
inline constexpr std::string_view kAccountNotFound = "AccountNotFound";
inline constexpr std::string_view kInvalidEmailAddress = "InvalidEmailAddress";
inline constexpr std::string_view kInvalidPassword = "InvalidPassword";
inline constexpr std::string_view kEmailAddressNotAvailable = "EmailAddressNotAvailable";
inline constexpr std::string_view kInvalidEmailOrPassword = "InvalidEmailOrPassword";
inline constexpr std::string_view kInvalidRecoveryCode = "InvalidRecoveryCode";
inline constexpr std::string_view kSocialSignInUnavailable = "SocialSignInUnavailable";
inline constexpr std::string_view kInvalidSocialToken = "InvalidSocialToken";
inline constexpr std::string_view kLinkedAccountAlreadyClaimed = "LinkedAccountAlreadyClaimed";
inline constexpr std::string_view kAccountAlreadyLinked = "AccountAlreadyLinked";
inline constexpr std::string_view kNameNotAvailable = "NameNotAvailable";
inline constexpr std::string_view kDataLimitExceeded = "DataLimitExceeded";
inline constexpr std::string_view kAlreadyFriends = "AlreadyFriends";
inline constexpr std::string_view kNotFriends = "NotFriends";
inline constexpr std::string_view kStatisticNotWritable = "StatisticNotWritable";
inline constexpr std::string_view kInternalError = "InternalError";
}  // namespace backend_error

}  // namespace server
