#include "protocol/error_code.h"

#include <array>
#include <utility>

namespace protocol {
namespace {

constexpr std::array<std::pair<ErrorCode, std::string_view>, 18> kNames{{
    {ErrorCode::BadFrame, "BAD_FRAME"},
    {ErrorCode::FrameTooLarge, "FRAME_TOO_LARGE"},
    {ErrorCode::UnknownOp, "UNKNOWN_OP"},
    {ErrorCode::BadBody, "BAD_BODY"},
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
    {ErrorCode::LimitExceeded, "LIMIT_EXCEEDED"},
    {ErrorCode::Internal, "INTERNAL"},
}};

}  // namespace

std::string_view errorCodeName(ErrorCode code) {
  for (const auto& [c, name] : kNames) {
    if (c == code) return name;
  }
  return "INTERNAL";
}

std::optional<ErrorCode> parseErrorCode(std::string_view name) {
  for (const auto& [c, n] : kNames) {
    if (n == name) return c;
  }
  return std::nullopt;
}

}  // namespace protocol
