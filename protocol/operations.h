#pragma once

#include <boost/json/object.hpp>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "protocol/field_rules.h"
#include "protocol/result.h"

namespace protocol {

// One table per service of what may travel on its path: each operation with who may call it and
// the shapes of its request and reply bodies, and each push with the shape of its body. An entry's
// id is its index in its service's table: servers bind their handlers to the ids and look a
// request's name up once; clients name operations and pushes by id.

enum class Service { Rooms, Chat, Backend };

// Who may call an operation.
enum class Access {
  Public,    // before authentication (rooms, chat) or without a session (backend)
  SignedIn,  // an authenticated connection (rooms, chat) or a valid session (backend)
  Owner,     // backend: a valid session; a "playerId" field, when sent, must be the caller's own id
};

// Operations, each service's in its table's order
enum class RoomsOp {
  Authenticate,
  JoinLobby,
  LeaveLobby,
  JoinRandomRoom,
  CreateRoom,
  JoinRoom,
  LeaveRoom,
  SetRoomFlags,
  SetRoomProperties,
  RaiseEvent,
  SetBackgroundTimeout,
  SetBackground,
};
inline constexpr std::size_t kRoomsOps = 12;

enum class ChatOp {
  Authenticate,
  Subscribe,
  Unsubscribe,
  SetStatus,
  SendPrivateMessage,
  AddFriends,
  RemoveFriends
};
inline constexpr std::size_t kChatOps = 7;

// In the order docs/protocol-backend.md lists them.
enum class BackendOp {
  LoginWithCustomID,
  RegisterWithEmail,
  LoginWithEmail,
  SendAccountRecoveryEmail,
  ResetPassword,
  LoginWithSocialToken,
  LinkSocialAccount,
  GetRoomServiceToken,
  GetUserData,
  UpdateUserData,
  UpdateDisplayName,
  GetPlayerStatistics,
  UpdatePlayerStatistics,
  GetFriendsList,
  AddFriend,
  RemoveFriend,
  GetLeaderboard,
  GetLeaderboardAroundPlayer,
  GetServerTime,
};
inline constexpr std::size_t kBackendOps = 19;

// Pushes
enum class RoomsPush {
  ConnectedToMaster,
  JoinedLobby,
  LeftLobby,
  RoomListChanged,
  PlayerEntered,
  PlayerLeft,
  MasterClientSwitched,
  RoomPropertiesChanged,
  RoomFlagsChanged,
  Event,
};
inline constexpr std::size_t kRoomsPushes = 10;

enum class ChatPush { StatusUpdate, PrivateMessage };
inline constexpr std::size_t kChatPushes = 2;

struct OperationSpec {
  Service service;
  std::size_t id;  // the index in its service's table: the value of its RoomsOp, ChatOp or BackendOp
  std::string_view name;
  Access access;
  std::span<const FieldSpec> request;
  std::span<const FieldSpec> reply;  // empty for the backend, whose replies the client reads field by field
};

struct PushSpec {
  Service service;
  std::size_t id;  // the value of its RoomsPush or ChatPush
  std::string_view name;
  std::span<const FieldSpec> body;
};

// Looking up
// The path a service is reached on: "/rooms", "/chat", "/backend".
std::string_view servicePath(Service service);
std::span<const OperationSpec> operations(Service service);
std::span<const PushSpec> pushes(Service service);
const OperationSpec& operation(RoomsOp op);
const OperationSpec& operation(ChatOp op);
const OperationSpec& operation(BackendOp op);
const PushSpec& push(RoomsPush push);
const PushSpec& push(ChatPush push);
// The entry of a name on a service's path; nullptr when there is none.
const OperationSpec* findOperation(Service service, std::string_view name);
const PushSpec* findPush(Service service, std::string_view name);

// Checking a request body against its operation's shape, by its service's rules: the backend ignores
// fields it does not know (a body may carry "session") and caps user-data values by its setting
// maxMapTextBytes (0: the table's cap); rooms and chat refuse unknown fields.
std::optional<Error> checkRequest(const OperationSpec& op, const boost::json::object& body,
                                  std::size_t maxMapTextBytes = 0);
// Checking a success's body against its operation's reply shape; the backend's replies have none
// here (its client reads them field by field), so they always pass.
std::optional<Error> checkReply(const OperationSpec& op, const boost::json::object& body);

}  // namespace protocol
