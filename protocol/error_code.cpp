/*
 * Translates between the ErrorCode enum and the upper-case names that go on the wire. Both
 * directions scan one table in order and stop at the first match, so a code and its name stay in
 * step by sharing a row.
 */
#include "protocol/error_code.h"

#include <array>
#include <utility>

namespace protocol {
namespace {

// The enum has 38 codes and each has a row here. A new code needs its own row and a higher count:
// too many rows do not compile, while too few are filled up with BadFrame and an empty name, which
// parseErrorCode would then match.
constexpr std::array<std::pair<ErrorCode, std::string_view>, 38> kNames{{
    {ErrorCode::BadFrame, "BAD_FRAME"},
    {ErrorCode::FrameTooLarge, "FRAME_TOO_LARGE"},
    {ErrorCode::UnknownOp, "UNKNOWN_OP"},
    {ErrorCode::BadBody, "BAD_BODY"},
    {ErrorCode::LimitExceeded, "LIMIT_EXCEEDED"},
    {ErrorCode::Internal, "INTERNAL"},
    {ErrorCode::ServerFull, "SERVER_FULL"},
    {ErrorCode::ServerBusy, "SERVER_BUSY"},
    {ErrorCode::RateLimited, "RATE_LIMITED"},
    {ErrorCode::NotAuthenticated, "NOT_AUTHENTICATED"},
    {ErrorCode::AlreadyAuthenticated, "ALREADY_AUTHENTICATED"},
    {ErrorCode::AuthFailed, "AUTH_FAILED"},
    {ErrorCode::WrongAppId, "WRONG_APP_ID"},
    {ErrorCode::NotInLobby, "NOT_IN_LOBBY"},
    {ErrorCode::NotInRoom, "NOT_IN_ROOM"},
    {ErrorCode::AlreadyInRoom, "ALREADY_IN_ROOM"},
    {ErrorCode::NoMatchFound, "NO_MATCH_FOUND"},
    {ErrorCode::RoomNotFound, "ROOM_NOT_FOUND"},
    {ErrorCode::RoomClosed, "ROOM_CLOSED"},
    {ErrorCode::RoomFull, "ROOM_FULL"},
    {ErrorCode::RoomNameTaken, "ROOM_NAME_TAKEN"},
    {ErrorCode::NotSignedIn, "NOT_SIGNED_IN"},
    {ErrorCode::NotAllowed, "NOT_ALLOWED"},
    {ErrorCode::AccountNotFound, "ACCOUNT_NOT_FOUND"},
    {ErrorCode::InvalidEmailAddress, "INVALID_EMAIL_ADDRESS"},
    {ErrorCode::InvalidPassword, "INVALID_PASSWORD"},
    {ErrorCode::EmailAddressNotAvailable, "EMAIL_ADDRESS_NOT_AVAILABLE"},
    {ErrorCode::InvalidEmailOrPassword, "INVALID_EMAIL_OR_PASSWORD"},
    {ErrorCode::InvalidRecoveryCode, "INVALID_RECOVERY_CODE"},
    {ErrorCode::SocialSignInUnavailable, "SOCIAL_SIGN_IN_UNAVAILABLE"},
    {ErrorCode::InvalidSocialToken, "INVALID_SOCIAL_TOKEN"},
    {ErrorCode::LinkedAccountAlreadyClaimed, "LINKED_ACCOUNT_ALREADY_CLAIMED"},
    {ErrorCode::AccountAlreadyLinked, "ACCOUNT_ALREADY_LINKED"},
    {ErrorCode::NameNotAvailable, "NAME_NOT_AVAILABLE"},
    {ErrorCode::AlreadyFriends, "ALREADY_FRIENDS"},
    {ErrorCode::NotFriends, "NOT_FRIENDS"},
    {ErrorCode::StatisticNotWritable, "STATISTIC_NOT_WRITABLE"},
    {ErrorCode::TooManyAttempts, "TOO_MANY_ATTEMPTS"},
}};

}  // namespace

// The view is of a string literal, so it stays valid for the whole run. A value without a row is
// reported as INTERNAL rather than as an empty name.
std::string_view errorCodeName(ErrorCode code) {
  for (const auto& [c, name] : kNames) {
    if (c == code) return name;
  }
  return "INTERNAL";
}

// The match is exact, case included: "room_full" gives nothing, and so does a transport's own
// "DISCONNECTED".
std::optional<ErrorCode> parseErrorCode(std::string_view name) {
  for (const auto& [c, n] : kNames) {
    if (n == name) return c;
  }
  return std::nullopt;
}

}  // namespace protocol
