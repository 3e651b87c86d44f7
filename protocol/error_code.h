#pragma once

#include <optional>
#include <string_view>

namespace protocol {

// Every error code the room and chat services answer with; the wire form is the upper-case name.
enum class ErrorCode {
  BadFrame,              // BAD_FRAME: not a JSON object of the envelope's shape
  FrameTooLarge,         // FRAME_TOO_LARGE: over the size limit
  UnknownOp,             // UNKNOWN_OP: no such operation on this path
  BadBody,               // BAD_BODY: a field is missing, of the wrong type or out of range
  NotAuthenticated,      // NOT_AUTHENTICATED: Authenticate must come first
  AlreadyAuthenticated,  // ALREADY_AUTHENTICATED: a connection authenticates once
  AuthFailed,            // AUTH_FAILED: token missing, forged, expired or for another user
  WrongAppId,            // WRONG_APP_ID: the application id is not this service's
  NotInLobby,            // NOT_IN_LOBBY: the lobby was not joined
  NotInRoom,             // NOT_IN_ROOM: the operation needs a joined room
  AlreadyInRoom,         // ALREADY_IN_ROOM: leave the current room first
  NoMatchFound,          // NO_MATCH_FOUND: no open, visible, free room matches
  RoomNotFound,          // ROOM_NOT_FOUND: no room of that name
  RoomClosed,            // ROOM_CLOSED: the room is not open
  RoomFull,              // ROOM_FULL: the room has its maximum of players
  RoomNameTaken,         // ROOM_NAME_TAKEN: a room of that name exists
  LimitExceeded,         // LIMIT_EXCEEDED: too many properties, friends or channels
  Internal,              // INTERNAL: the server failed; the request changed nothing
};

// The wire name of a code, e.g. "ROOM_FULL".
std::string_view errorCodeName(ErrorCode code);
// The code of a wire name; nothing when the name is not one of ours.
std::optional<ErrorCode> parseErrorCode(std::string_view name);

}  // namespace protocol
