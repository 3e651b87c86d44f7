#pragma once

#include <optional>
#include <string_view>

namespace protocol {

// Every error code a service answers with, on every path; the wire form is the upper-case name.
// docs/protocol.md and docs/protocol-backend.md say when each is sent.
enum class ErrorCode {
  // Any service
  BadFrame,       // BAD_FRAME: not a JSON object of the envelope's shape
  FrameTooLarge,  // FRAME_TOO_LARGE: over the size limit
  UnknownOp,      // UNKNOWN_OP: no such operation on this path
  BadBody,        // BAD_BODY: a field is missing, of the wrong type or out of range
  LimitExceeded,  // LIMIT_EXCEEDED: too many properties, friends, channels or keys, or one too long
  Internal,       // INTERNAL: the server failed; the request changed nothing
  ServerFull,     // SERVER_FULL: at the connection limit, or stopping
  ServerBusy,     // SERVER_BUSY: too much work queued; retry in a moment
  RateLimited,    // RATE_LIMITED: too many requests or messages from this client or address

  // Rooms and chat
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

  // Backend
  NotSignedIn,                  // NOT_SIGNED_IN: the session ticket is missing, unknown or expired
  NotAllowed,                   // NOT_ALLOWED: another player's data
  AccountNotFound,              // ACCOUNT_NOT_FOUND: no such account or address
  InvalidEmailAddress,          // INVALID_EMAIL_ADDRESS
  InvalidPassword,              // INVALID_PASSWORD
  EmailAddressNotAvailable,     // EMAIL_ADDRESS_NOT_AVAILABLE
  InvalidEmailOrPassword,       // INVALID_EMAIL_OR_PASSWORD
  InvalidRecoveryCode,          // INVALID_RECOVERY_CODE
  SocialSignInUnavailable,      // SOCIAL_SIGN_IN_UNAVAILABLE
  InvalidSocialToken,           // INVALID_SOCIAL_TOKEN
  LinkedAccountAlreadyClaimed,  // LINKED_ACCOUNT_ALREADY_CLAIMED
  AccountAlreadyLinked,         // ACCOUNT_ALREADY_LINKED
  NameNotAvailable,             // NAME_NOT_AVAILABLE
  AlreadyFriends,               // ALREADY_FRIENDS
  NotFriends,                   // NOT_FRIENDS
  StatisticNotWritable,         // STATISTIC_NOT_WRITABLE
  TooManyAttempts,              // TOO_MANY_ATTEMPTS: failed sign-ins; wait before the next
};

// The wire name of a code, e.g. "ROOM_FULL".
std::string_view errorCodeName(ErrorCode code);
// The code of a wire name; nothing when the name is not one of ours.
std::optional<ErrorCode> parseErrorCode(std::string_view name);

}  // namespace protocol
