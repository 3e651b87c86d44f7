/*
 * Holds the wire contract as compile-time data: small arrays of field rules describe bodies, and
 * the operation and push tables refer to them by span. The arrays have static storage, so the
 * spans, references and pointers handed out stay valid for the whole run. Lookups go by enum
 * value, which indexes a table directly, or by name, which scans it; the body checks then hand the
 * entry's field list to checkFields. Static asserts prove the row order that direct indexing
 * depends on, so a misplaced row stops the build.
 */
#include "protocol/operations.h"

#include <array>
#include <limits>

#include "protocol/limits.h"

namespace protocol {
namespace {

using F = FieldSpec;
using namespace field;
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

constexpr std::array<F, 0> kEmpty{};

// Shared shapes
constexpr std::array kPlayer{integer("actor", 1, kInt32Max), text("userId", 1, kMaxIdBytes),
                             text("nickname", 0, kMaxIdBytes)};
// The room as a joining client receives it, inside kJoined. kCreate repeats the six fields with
// the same bounds but makes each optional, so change a bound in both: a room created with a value
// this shape refuses could not be described in the reply.
constexpr std::array kRoom{text("name", 1, kMaxRoomNameBytes),
                           integer("maxPlayers", 0, kMaxPlayersLimit),
                           boolean("isOpen"),
                           boolean("isVisible"),
                           properties("props"),
                           textList("lobbyProps", kMaxRoomProperties, kMaxPropertyKeyBytes)};
constexpr std::array kRoomSummary{text("name", 1, kMaxRoomNameBytes),
                                  integer("playerCount", 0, kMaxPlayersLimit),
                                  integer("maxPlayers", 0, kMaxPlayersLimit), properties("props")};
// One reply shape for JoinRandomRoom, CreateRoom and JoinRoom. Actor numbers start at 1, here and
// in the pushes, and the players list has the same cap of 255 as maxPlayers.
constexpr std::array kJoined{record("room", kRoom), integer("actor", 1, kInt32Max),
                             integer("master", 1, kInt32Max),
                             records("players", 0, kMaxPlayersLimit, kPlayer)};

// Rooms requests and replies
constexpr std::array kRoomsAuth{text("appId", 1, kMaxIdBytes),    text("gameVersion", 1, kMaxIdBytes),
                                text("userId", 1, kMaxIdBytes),   text("username", 1, kMaxIdBytes),
                                text("Token", 1, kMaxTokenBytes), text("nickname", 0, kMaxIdBytes, false)};
// The nickname is required here though optional in the request, so a reply must carry one even
// when the client sent none; an empty text will do.
constexpr std::array kRoomsAuthReply{text("userId", 1, kMaxIdBytes), text("nickname", 0, kMaxIdBytes)};
constexpr std::array kJoinRandom{properties("expected", false),
                                 integer("maxPlayers", 0, kMaxPlayersLimit, false)};
// Even the name is optional, so {} is accepted. Values left out have to be settled by whoever
// handles the request, because the room in the reply requires all six.
constexpr std::array kCreate{text("name", 1, kMaxRoomNameBytes, false),
                             integer("maxPlayers", 0, kMaxPlayersLimit, false),
                             boolean("isOpen", false),
                             boolean("isVisible", false),
                             properties("props", false),
                             textList("lobbyProps", kMaxRoomProperties, kMaxPropertyKeyBytes, false)};
constexpr std::array kJoinByName{text("name", 1, kMaxRoomNameBytes)};
constexpr std::array kLeave{boolean("inactive", false)};
constexpr std::array kFlags{boolean("isOpen", false), boolean("isVisible", false)};
constexpr std::array kSetProps{properties("props")};
// Content may be missing here but not in kEvent, the push of the same kind, so an event raised
// without it needs some content value before it fits that push.
constexpr std::array kRaise{integer("code", 0, 255), eventContent("content", false)};
// The bounds are passed as integers: 3600.0 becomes 3600 here, and a limit with a fraction would
// lose it.
constexpr std::array kBackgroundTimeout{
    number("seconds", 0, static_cast<std::int64_t>(kMaxBackgroundTimeoutSeconds))};
constexpr std::array kBackground{boolean("background")};

// Chat requests and replies
constexpr std::array kChatAuth{text("appId", 1, kMaxIdBytes), text("gameVersion", 1, kMaxIdBytes),
                               text("userId", 1, kMaxIdBytes), text("username", 1, kMaxIdBytes),
                               text("Token", 1, kMaxTokenBytes)};
constexpr std::array kChatAuthReply{text("userId", 1, kMaxIdBytes)};
constexpr std::array kChannels{textList("channels", kMaxChannels, kMaxChannelNameBytes)};
constexpr std::array kSetStatus{integer("status", 0, 255), text("message", 0, 256, false)};
constexpr std::array kPrivate{text("to", 1, kMaxIdBytes), text("message", 0, kMaxMessageBytes)};
constexpr std::array kDelivered{boolean("delivered")};
// The cap of 256 ids is per request while a connection may hold 1024 friends, so filling the list
// takes at least four requests.
constexpr std::array kFriends{textList("userIds", kMaxListEntries, kMaxIdBytes)};

constexpr auto P = Access::Public;
constexpr auto S = Access::SignedIn;
constexpr auto O = Access::Owner;

// Turns an enumerator into its table index. The rows fill their id with it and the lookups use it
// as the subscript, so both sides agree: RoomsOp::RaiseEvent, the tenth enumerator, gives 9.
template <class Op>
constexpr std::size_t id(Op op) {
  return static_cast<std::size_t>(op);
}

// To add an operation, put in the enumerator, its row at the same position and the raised
// kRoomsOps together. Inserting in the middle shifts the ids after it, and with them the places of
// handlers bound by id.
constexpr std::array kRoomsOperations{
    OperationSpec{Service::Rooms, id(RoomsOp::Authenticate), "Authenticate", P, kRoomsAuth, kRoomsAuthReply},
    OperationSpec{Service::Rooms, id(RoomsOp::JoinLobby), "JoinLobby", S, kEmpty, kEmpty},
    OperationSpec{Service::Rooms, id(RoomsOp::LeaveLobby), "LeaveLobby", S, kEmpty, kEmpty},
    OperationSpec{Service::Rooms, id(RoomsOp::JoinRandomRoom), "JoinRandomRoom", S, kJoinRandom, kJoined},
    OperationSpec{Service::Rooms, id(RoomsOp::CreateRoom), "CreateRoom", S, kCreate, kJoined},
    OperationSpec{Service::Rooms, id(RoomsOp::JoinRoom), "JoinRoom", S, kJoinByName, kJoined},
    OperationSpec{Service::Rooms, id(RoomsOp::LeaveRoom), "LeaveRoom", S, kLeave, kEmpty},
    OperationSpec{Service::Rooms, id(RoomsOp::SetRoomFlags), "SetRoomFlags", S, kFlags, kEmpty},
    OperationSpec{Service::Rooms, id(RoomsOp::SetRoomProperties), "SetRoomProperties", S, kSetProps, kEmpty},
    OperationSpec{Service::Rooms, id(RoomsOp::RaiseEvent), "RaiseEvent", S, kRaise, kEmpty},
    OperationSpec{Service::Rooms, id(RoomsOp::SetBackgroundTimeout), "SetBackgroundTimeout", S,
                  kBackgroundTimeout, kEmpty},
    OperationSpec{Service::Rooms, id(RoomsOp::SetBackground), "SetBackground", S, kBackground, kEmpty},
};

constexpr std::array kChatOperations{
    OperationSpec{Service::Chat, id(ChatOp::Authenticate), "Authenticate", P, kChatAuth, kChatAuthReply},
    OperationSpec{Service::Chat, id(ChatOp::Subscribe), "Subscribe", S, kChannels, kChannels},
    OperationSpec{Service::Chat, id(ChatOp::Unsubscribe), "Unsubscribe", S, kChannels, kChannels},
    OperationSpec{Service::Chat, id(ChatOp::SetStatus), "SetStatus", S, kSetStatus, kEmpty},
    OperationSpec{Service::Chat, id(ChatOp::SendPrivateMessage), "SendPrivateMessage", S, kPrivate,
                  kDelivered},
    OperationSpec{Service::Chat, id(ChatOp::AddFriends), "AddFriends", S, kFriends, kEmpty},
    OperationSpec{Service::Chat, id(ChatOp::RemoveFriends), "RemoveFriends", S, kFriends, kEmpty},
};

// Backend requests (docs/protocol-backend.md)
constexpr std::size_t kBackendIdBytes = 64;
constexpr std::size_t kMaxEmailBytes = 254;
constexpr std::size_t kMinPasswordBytes = 6;
constexpr std::size_t kMaxPasswordBytes = 100;
constexpr std::size_t kMaxAccessTokenBytes = 4096;
constexpr std::size_t kMaxKeysPerWrite = 16;
constexpr std::size_t kMaxKeysPerRead = 100;
constexpr std::size_t kMaxUserDataValueBytes = 10000;  // the backend's setting may lower it
constexpr std::int64_t kMaxLeaderboardCount = 100;

// Optional wherever it is used. In Owner operations it may only repeat the caller's own id; in
// SignedIn ones, such as GetUserData, the access rule sets no such limit, so it can name another
// player.
constexpr F kPlayerId = plainText("playerId", 1, kBackendIdBytes, false);
// This cap comes from kBackendIdBytes, while kStatistic and kReadStatistics take theirs from
// kMaxPropertyKeyBytes; both are 64. Keep them equal: were this one lower, a statistic could be
// written under a name that leaderboard requests refuse.
constexpr F kStatisticName = plainText("statisticName", 1, kBackendIdBytes);
constexpr F kMaxResults = integer("maxResultsCount", 1, kMaxLeaderboardCount);
// Shared by registration and reset, so both set passwords under one rule and report a failure with
// the password's own error code. A password of 3 bytes is refused here but fits kEmailLogin, where
// the login itself has to judge it.
constexpr F kNewPassword =
    plainText("password", kMinPasswordBytes, kMaxPasswordBytes, true, ErrorCode::InvalidPassword);

constexpr std::array kCustomIdLogin{plainText("customId", 1, 100)};
constexpr std::array kRegister{plainText("email", 3, kMaxEmailBytes, true, ErrorCode::InvalidEmailAddress),
                               kNewPassword};
constexpr std::array kEmailLogin{plainText("email", 1, kMaxEmailBytes),
                                 plainText("password", 1, kMaxPasswordBytes)};
constexpr std::array kRecovery{plainText("email", 1, kMaxEmailBytes)};
constexpr std::array kReset{plainText("recoveryCode", 1, kBackendIdBytes), kNewPassword};
constexpr std::array kSocialLogin{plainText("accessToken", 1, kMaxAccessTokenBytes)};
constexpr std::array kLink{plainText("accessToken", 1, kMaxAccessTokenBytes), boolean("forceLink", false),
                           kPlayerId};
constexpr std::array kToken{plainText("applicationId", 1, 128, false), kPlayerId};
constexpr std::array kReadData{kPlayerId, keyList("keys", kMaxKeysPerRead, kMaxPropertyKeyBytes, false)};
// A write takes from 1 to 16 entries. The last number caps a single value, and checkRequest can
// replace it through maxMapTextBytes.
constexpr std::array kWriteData{textMap("data", 1, kMaxKeysPerWrite, kMaxUserDataValueBytes), kPlayerId};
constexpr std::array kDisplayName{plainText("displayName", 1, kBackendIdBytes), kPlayerId};
constexpr std::array kReadStatistics{kPlayerId,
                                     keyList("statisticNames", kMaxKeysPerRead, kMaxPropertyKeyBytes, false)};
constexpr std::array kStatistic{plainText("statisticName", 1, kMaxPropertyKeyBytes),
                                integer("value", kInt64Min, kInt64Max)};
constexpr std::array kWriteStatistics{records("statistics", 1, kMaxKeysPerWrite, kStatistic), kPlayerId};
constexpr std::array kFriendsList{kPlayerId, plainText("accessToken", 1, kMaxAccessTokenBytes, false)};
constexpr std::array kFriend{plainText("friendPlayerId", 1, kBackendIdBytes), kPlayerId};
constexpr std::array kLeaderboard{kStatisticName, kMaxResults, integer("startPosition", 0, kInt32Max, false)};
constexpr std::array kAroundPlayer{kStatisticName, kMaxResults, kPlayerId};

constexpr OperationSpec backend(BackendOp op, std::string_view name, Access access,
                                std::span<const F> request) {
  return {Service::Backend, id(op), name, access, request, {}};
}

// Reads of user data, statistics and leaderboards need just a session, while acting on the
// player's own account needs Owner. As the backend ignores unknown fields, kEmpty lets a body with
// extra fields pass here; in the rooms table it does not.
constexpr std::array kBackendOperations{
    backend(BackendOp::LoginWithCustomID, "LoginWithCustomID", P, kCustomIdLogin),
    backend(BackendOp::RegisterWithEmail, "RegisterWithEmail", P, kRegister),
    backend(BackendOp::LoginWithEmail, "LoginWithEmail", P, kEmailLogin),
    backend(BackendOp::SendAccountRecoveryEmail, "SendAccountRecoveryEmail", P, kRecovery),
    backend(BackendOp::ResetPassword, "ResetPassword", P, kReset),
    backend(BackendOp::LoginWithSocialToken, "LoginWithSocialToken", P, kSocialLogin),
    backend(BackendOp::LinkSocialAccount, "LinkSocialAccount", O, kLink),
    backend(BackendOp::GetRoomServiceToken, "GetRoomServiceToken", O, kToken),
    backend(BackendOp::GetUserData, "GetUserData", S, kReadData),
    backend(BackendOp::UpdateUserData, "UpdateUserData", O, kWriteData),
    backend(BackendOp::UpdateDisplayName, "UpdateDisplayName", O, kDisplayName),
    backend(BackendOp::GetPlayerStatistics, "GetPlayerStatistics", S, kReadStatistics),
    backend(BackendOp::UpdatePlayerStatistics, "UpdatePlayerStatistics", O, kWriteStatistics),
    backend(BackendOp::GetFriendsList, "GetFriendsList", O, kFriendsList),
    backend(BackendOp::AddFriend, "AddFriend", O, kFriend),
    backend(BackendOp::RemoveFriend, "RemoveFriend", O, kFriend),
    backend(BackendOp::GetLeaderboard, "GetLeaderboard", S, kLeaderboard),
    backend(BackendOp::GetLeaderboardAroundPlayer, "GetLeaderboardAroundPlayer", S, kAroundPlayer),
    backend(BackendOp::GetServerTime, "GetServerTime", P, kEmpty),
};

// Push bodies
constexpr std::array kListChanged{records("updated", 0, kMaxRoomsPerListPush, kRoomSummary),
                                  textList("removed", 100000, kMaxRoomNameBytes)};
constexpr std::array kEntered{record("player", kPlayer)};
constexpr std::array kLeft{integer("actor", 1, kInt32Max), text("userId", 1, kMaxIdBytes)};
constexpr std::array kMaster{integer("actor", 1, kInt32Max)};
constexpr std::array kPropsChanged{properties("props")};
constexpr std::array kFlagsChanged{boolean("isOpen"), boolean("isVisible")};
constexpr std::array kEvent{integer("code", 0, 255), integer("sender", 1, kInt32Max),
                            eventContent("content")};
constexpr std::array kStatus{text("userId", 1, kMaxIdBytes), integer("status", 0, 255),
                             text("message", 0, 256, false)};
constexpr std::array kMessage{text("sender", 1, kMaxIdBytes), text("message", 0, kMaxMessageBytes)};

constexpr std::array kRoomsPushTable{
    PushSpec{Service::Rooms, id(RoomsPush::ConnectedToMaster), "ConnectedToMaster", kEmpty},
    PushSpec{Service::Rooms, id(RoomsPush::JoinedLobby), "JoinedLobby", kEmpty},
    PushSpec{Service::Rooms, id(RoomsPush::LeftLobby), "LeftLobby", kEmpty},
    PushSpec{Service::Rooms, id(RoomsPush::RoomListChanged), "RoomListChanged", kListChanged},
    PushSpec{Service::Rooms, id(RoomsPush::PlayerEntered), "PlayerEntered", kEntered},
    PushSpec{Service::Rooms, id(RoomsPush::PlayerLeft), "PlayerLeft", kLeft},
    PushSpec{Service::Rooms, id(RoomsPush::MasterClientSwitched), "MasterClientSwitched", kMaster},
    PushSpec{Service::Rooms, id(RoomsPush::RoomPropertiesChanged), "RoomPropertiesChanged", kPropsChanged},
    PushSpec{Service::Rooms, id(RoomsPush::RoomFlagsChanged), "RoomFlagsChanged", kFlagsChanged},
    PushSpec{Service::Rooms, id(RoomsPush::Event), "Event", kEvent},
};

constexpr std::array kChatPushTable{
    PushSpec{Service::Chat, id(ChatPush::StatusUpdate), "StatusUpdate", kStatus},
    PushSpec{Service::Chat, id(ChatPush::PrivateMessage), "PrivateMessage", kMessage},
};

// A body that fits a push's shape is flat exactly when the shape is (isFlat): each other shape
// requires a nested field, which a flat body lacks. Clients read flat pushes without an object.
template <std::size_t N>
constexpr bool flatOrNested(const std::array<PushSpec, N>& table) {
  // For example, kEntered requires a record, so no flat body can fit it and the row passes. A
  // shape whose only nested field is optional would fail: a flat body could fit it although isFlat
  // says no, and clients would then read a flat body for a shape marked as nested.
  for (const PushSpec& p : table) {
    bool flatOrNeedsNesting = isFlat(p.body);
    for (const F& f : p.body) {
      // Keep this list in step with FieldType. A new nesting type left out here counts as plain,
      // so a push that depends on it stops the build once isFlat refuses the shape.
      const bool nests = f.type == FieldType::Record || f.type == FieldType::RecordList ||
                         f.type == FieldType::Properties || f.type == FieldType::TextList ||
                         f.type == FieldType::TextMap;
      flatOrNeedsNesting = flatOrNeedsNesting || (f.required && nests);
    }
    if (!flatOrNeedsNesting) return false;
  }
  return true;
}
static_assert(flatOrNested(kRoomsPushTable));
static_assert(flatOrNested(kChatPushTable));

// Every entry sits at the index its id names, and the tables are as long as their enums.
template <class Entry, std::size_t N>
constexpr bool inIdOrder(const std::array<Entry, N>& table, std::size_t count) {
  for (std::size_t i = 0; i < N; ++i) {
    // Swapping the JoinLobby and LeaveLobby rows, for example, would put id 2 at index 1 and end
    // the check here.
    if (table[i].id != i) return false;
  }
  // Order alone would miss a row lacking at the end: the first 11 of the 12 rooms rows are in
  // order, but 11 is not 12. The counts are plain constants next to the enums, so raise them with
  // each new enumerator.
  return N == count;
}
static_assert(inIdOrder(kRoomsOperations, kRoomsOps));
static_assert(inIdOrder(kChatOperations, kChatOps));
static_assert(inIdOrder(kBackendOperations, kBackendOps));
static_assert(inIdOrder(kRoomsPushTable, kRoomsPushes));
static_assert(inIdOrder(kChatPushTable, kChatPushes));

}  // namespace

std::string_view servicePath(Service service) {
  // There is no default case, so a compiler with switch warnings on points out a service added
  // without a path. The return after the switch gives values outside the enum an empty view.
  switch (service) {
    case Service::Rooms:
      return "/rooms";
    case Service::Chat:
      return "/chat";
    case Service::Backend:
      return "/backend";
  }
  return {};
}

std::span<const OperationSpec> operations(Service service) {
  switch (service) {
    case Service::Rooms:
      return kRoomsOperations;
    case Service::Chat:
      return kChatOperations;
    case Service::Backend:
      return kBackendOperations;
  }
  return {};
}

std::span<const PushSpec> pushes(Service service) {
  switch (service) {
    case Service::Rooms:
      return kRoomsPushTable;
    case Service::Chat:
      return kChatPushTable;
    // The backend has no push table; the empty span makes findPush return nullptr for any name
    // there.
    case Service::Backend:
      return {};
  }
  return {};
}

// The enum's type picks the table, so a rooms id cannot index the chat table by mistake. The
// argument must be a declared enumerator: the subscript is not checked, and a larger number cast
// to the enum would reach past the end.
const OperationSpec& operation(RoomsOp op) { return kRoomsOperations[id(op)]; }
const OperationSpec& operation(ChatOp op) { return kChatOperations[id(op)]; }
const OperationSpec& operation(BackendOp op) { return kBackendOperations[id(op)]; }
const PushSpec& push(RoomsPush p) { return kRoomsPushTable[id(p)]; }
const PushSpec& push(ChatPush p) { return kChatPushTable[id(p)]; }

// Compares the exact text, case included. Authenticate exists in both the rooms and chat tables
// with different fields, so a name means nothing without its service. The pointer leads into the
// static table and may be kept.
const OperationSpec* findOperation(Service service, std::string_view name) {
  for (const OperationSpec& spec : operations(service)) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

const PushSpec* findPush(Service service, std::string_view name) {
  for (const PushSpec& spec : pushes(service)) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

// Judges the shape of the body alone. It does not look at op.access or compare playerId with a
// caller, so those tests belong to whoever calls it.
std::optional<Error> checkRequest(const OperationSpec& op, const boost::json::object& body,
                                  std::size_t maxMapTextBytes) {
  const bool backend = op.service == Service::Backend;
  return checkFields(op.request, body, {.ignoreUnknown = backend, .maxMapTextBytes = maxMapTextBytes});
}

std::optional<Error> checkReply(const OperationSpec& op, const boost::json::object& body) {
  // Returns before checkFields, since the empty reply list of a backend row says nothing about
  // what its reply holds.
  if (op.service == Service::Backend) return std::nullopt;
  return checkFields(op.reply, body);
}

}  // namespace protocol
