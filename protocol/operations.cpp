#include "protocol/operations.h"

#include <array>
#include <boost/json/value.hpp>
#include <limits>
#include <string>

#include "protocol/limits.h"

namespace protocol {
namespace json = boost::json;
namespace {

using F = FieldSpec;
using T = FieldType;
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

constexpr F text(std::string_view name, std::size_t minLen, std::size_t maxLen, bool required = true) {
  return {.name = name, .type = T::Text, .required = required, .minLen = minLen, .maxLen = maxLen};
}
constexpr F integer(std::string_view name, std::int64_t min, std::int64_t max, bool required = true) {
  return {.name = name, .type = T::Int, .required = required, .min = min, .max = max};
}
constexpr F boolean(std::string_view name, bool required = true) {
  return {.name = name, .type = T::Bool, .required = required};
}
constexpr F textList(std::string_view name, std::size_t maxItems, std::size_t maxLen, bool required = true) {
  return {.name = name,
          .type = T::TextList,
          .required = required,
          .minLen = 1,
          .maxLen = maxLen,
          .maxItems = maxItems};
}
constexpr F properties(std::string_view name, bool required = true) {
  return {.name = name, .type = T::Properties, .required = required, .maxItems = kMaxRoomProperties};
}
constexpr F record(std::string_view name, std::span<const F> fields) {
  return {.name = name, .type = T::Record, .fields = fields};
}
constexpr F records(std::string_view name, std::size_t maxItems, std::span<const F> fields) {
  return {.name = name, .type = T::RecordList, .maxItems = maxItems, .fields = fields};
}

constexpr std::array<F, 0> kEmpty{};

// Shared shapes
constexpr std::array kPlayer{integer("actor", 1, kInt32Max), text("userId", 1, kMaxIdBytes),
                             text("nickname", 0, kMaxIdBytes)};
constexpr std::array kRoom{text("name", 1, kMaxRoomNameBytes),
                           integer("maxPlayers", 0, kMaxPlayersLimit),
                           boolean("isOpen"),
                           boolean("isVisible"),
                           properties("props"),
                           textList("lobbyProps", kMaxRoomProperties, kMaxPropertyKeyBytes)};
constexpr std::array kRoomSummary{text("name", 1, kMaxRoomNameBytes),
                                  integer("playerCount", 0, kMaxPlayersLimit),
                                  integer("maxPlayers", 0, kMaxPlayersLimit), properties("props")};
constexpr std::array kJoined{record("room", kRoom), integer("actor", 1, kInt32Max),
                             integer("master", 1, kInt32Max), records("players", kMaxPlayersLimit, kPlayer)};

// Rooms requests and replies
constexpr std::array kRoomsAuth{text("appId", 1, kMaxIdBytes),    text("gameVersion", 1, kMaxIdBytes),
                                text("userId", 1, kMaxIdBytes),   text("username", 1, kMaxIdBytes),
                                text("Token", 1, kMaxTokenBytes), text("nickname", 0, kMaxIdBytes, false)};
constexpr std::array kRoomsAuthReply{text("userId", 1, kMaxIdBytes), text("nickname", 0, kMaxIdBytes)};
constexpr std::array kJoinRandom{properties("expected", false),
                                 integer("maxPlayers", 0, kMaxPlayersLimit, false)};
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
constexpr std::array kRaise{integer("code", 0, 255),
                            F{.name = "content", .type = T::EventContent, .required = false}};
constexpr std::array kBackgroundTimeout{F{.name = "seconds",
                                          .type = T::Number,
                                          .min = 0,
                                          .max = static_cast<std::int64_t>(kMaxBackgroundTimeoutSeconds)}};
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
constexpr std::array kFriends{textList("userIds", kMaxListEntries, kMaxIdBytes)};

constexpr std::array kOperations{
    OperationSpec{Service::Rooms, op::Authenticate, kRoomsAuth, kRoomsAuthReply},
    OperationSpec{Service::Rooms, op::JoinLobby, kEmpty, kEmpty},
    OperationSpec{Service::Rooms, op::LeaveLobby, kEmpty, kEmpty},
    OperationSpec{Service::Rooms, op::JoinRandomRoom, kJoinRandom, kJoined},
    OperationSpec{Service::Rooms, op::CreateRoom, kCreate, kJoined},
    OperationSpec{Service::Rooms, op::JoinRoom, kJoinByName, kJoined},
    OperationSpec{Service::Rooms, op::LeaveRoom, kLeave, kEmpty},
    OperationSpec{Service::Rooms, op::SetRoomFlags, kFlags, kEmpty},
    OperationSpec{Service::Rooms, op::SetRoomProperties, kSetProps, kEmpty},
    OperationSpec{Service::Rooms, op::RaiseEvent, kRaise, kEmpty},
    OperationSpec{Service::Rooms, op::SetBackgroundTimeout, kBackgroundTimeout, kEmpty},
    OperationSpec{Service::Rooms, op::SetBackground, kBackground, kEmpty},
    OperationSpec{Service::Chat, op::Authenticate, kChatAuth, kChatAuthReply},
    OperationSpec{Service::Chat, op::Subscribe, kChannels, kChannels},
    OperationSpec{Service::Chat, op::Unsubscribe, kChannels, kChannels},
    OperationSpec{Service::Chat, op::SetStatus, kSetStatus, kEmpty},
    OperationSpec{Service::Chat, op::SendPrivateMessage, kPrivate, kDelivered},
    OperationSpec{Service::Chat, op::AddFriends, kFriends, kEmpty},
    OperationSpec{Service::Chat, op::RemoveFriends, kFriends, kEmpty},
};

// Push bodies
constexpr std::array kListChanged{records("updated", kMaxRoomsPerListPush, kRoomSummary),
                                  textList("removed", 100000, kMaxRoomNameBytes)};
constexpr std::array kEntered{record("player", kPlayer)};
constexpr std::array kLeft{integer("actor", 1, kInt32Max), text("userId", 1, kMaxIdBytes)};
constexpr std::array kMaster{integer("actor", 1, kInt32Max)};
constexpr std::array kPropsChanged{properties("props")};
constexpr std::array kFlagsChanged{boolean("isOpen"), boolean("isVisible")};
constexpr std::array kEvent{integer("code", 0, 255), integer("sender", 1, kInt32Max),
                            F{.name = "content", .type = T::EventContent}};
constexpr std::array kStatus{text("userId", 1, kMaxIdBytes), integer("status", 0, 255),
                             text("message", 0, 256, false)};
constexpr std::array kMessage{text("sender", 1, kMaxIdBytes), text("message", 0, kMaxMessageBytes)};

constexpr std::array kPushes{
    PushSpec{Service::Rooms, ev::ConnectedToMaster, kEmpty},
    PushSpec{Service::Rooms, ev::JoinedLobby, kEmpty},
    PushSpec{Service::Rooms, ev::LeftLobby, kEmpty},
    PushSpec{Service::Rooms, ev::RoomListChanged, kListChanged},
    PushSpec{Service::Rooms, ev::PlayerEntered, kEntered},
    PushSpec{Service::Rooms, ev::PlayerLeft, kLeft},
    PushSpec{Service::Rooms, ev::MasterClientSwitched, kMaster},
    PushSpec{Service::Rooms, ev::RoomPropertiesChanged, kPropsChanged},
    PushSpec{Service::Rooms, ev::RoomFlagsChanged, kFlagsChanged},
    PushSpec{Service::Rooms, ev::Event, kEvent},
    PushSpec{Service::Chat, ev::StatusUpdate, kStatus},
    PushSpec{Service::Chat, ev::PrivateMessage, kMessage},
};

Error bad(std::string_view field, std::string_view what) {
  std::string message;
  message.reserve(field.size() + what.size() + 3);
  message.append("\"").append(field).append("\" ").append(what);
  return {ErrorCode::BadBody, std::move(message)};
}

bool isInteger(const json::value& v, std::int64_t lo, std::int64_t hi) {
  if (v.is_int64()) return v.get_int64() >= lo && v.get_int64() <= hi;
  return v.is_uint64() && hi >= 0 && v.get_uint64() <= static_cast<std::uint64_t>(hi);
}

bool textFits(const json::value& v, std::size_t minLen, std::size_t maxLen) {
  return v.is_string() && v.get_string().size() >= minLen && v.get_string().size() <= maxLen;
}

std::optional<Error> checkProperties(const F& f, const json::value& v) {
  if (!v.is_object()) return bad(f.name, "must be an object");
  const json::object& o = v.get_object();
  if (o.size() > f.maxItems) return bad(f.name, "has too many keys");
  for (const auto& kv : o) {
    if (kv.key().empty() || kv.key().size() > kMaxPropertyKeyBytes)
      return bad(f.name, "has a key of bad length");
    const json::value& p = kv.value();
    const bool fits =
        p.is_null() || p.is_bool() ||
        isInteger(p, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()) ||
        textFits(p, 0, kMaxPropertyTextBytes);
    if (!fits) return bad(f.name, "values must be texts, integers, true/false or null");
  }
  return std::nullopt;
}

std::optional<Error> checkList(const F& f, const json::value& v) {
  if (!v.is_array()) return bad(f.name, "must be an array");
  const json::array& a = v.get_array();
  if (a.size() > f.maxItems) return bad(f.name, "has too many entries");
  for (const json::value& item : a) {
    if (f.type == T::TextList && !textFits(item, f.minLen, f.maxLen)) {
      return bad(f.name, "entries must be texts of 1 to " + std::to_string(f.maxLen) + " bytes");
    }
    if (f.type == T::RecordList) {
      if (!item.is_object()) return bad(f.name, "entries must be objects");
      if (auto err = checkFields(f.fields, item.get_object())) return err;
    }
  }
  return std::nullopt;
}

std::optional<Error> checkField(const F& f, const json::value& v) {
  switch (f.type) {
    case T::Text:
      if (!textFits(v, f.minLen, f.maxLen)) {
        return bad(f.name, "must be a text of " + std::to_string(f.minLen) + " to " +
                               std::to_string(f.maxLen) + " bytes");
      }
      return std::nullopt;
    case T::Int:
      if (!isInteger(v, f.min, f.max)) {
        return bad(f.name,
                   "must be an integer from " + std::to_string(f.min) + " to " + std::to_string(f.max));
      }
      return std::nullopt;
    case T::Number: {
      const bool fits =
          isInteger(v, f.min, f.max) || (v.is_double() && v.get_double() >= static_cast<double>(f.min) &&
                                         v.get_double() <= static_cast<double>(f.max));
      if (!fits)
        return bad(f.name, "must be a number from " + std::to_string(f.min) + " to " + std::to_string(f.max));
      return std::nullopt;
    }
    case T::Bool:
      if (!v.is_bool()) return bad(f.name, "must be true or false");
      return std::nullopt;
    case T::TextList:
    case T::RecordList:
      return checkList(f, v);
    case T::Properties:
      return checkProperties(f, v);
    case T::EventContent:
      if (v.is_null() || isInteger(v, std::numeric_limits<std::int32_t>::min(), kInt32Max) ||
          textFits(v, 0, kMaxEventTextBytes)) {
        return std::nullopt;
      }
      return bad(f.name, "must be null, a 32-bit integer or a text");
    case T::Record:
      if (!v.is_object()) return bad(f.name, "must be an object");
      return checkFields(f.fields, v.get_object());
  }
  return bad(f.name, "has an unknown type");
}

}  // namespace

std::span<const OperationSpec> operations() { return kOperations; }
std::span<const PushSpec> pushes() { return kPushes; }

const OperationSpec* findOperation(Service service, std::string_view name) {
  for (const OperationSpec& spec : kOperations) {
    if (spec.service == service && spec.name == name) return &spec;
  }
  return nullptr;
}

const PushSpec* findPush(Service service, std::string_view name) {
  for (const PushSpec& spec : kPushes) {
    if (spec.service == service && spec.name == name) return &spec;
  }
  return nullptr;
}

// Every key of the body must be a field of the shape, and every required field must be present.
std::optional<Error> checkFields(std::span<const FieldSpec> fields, const json::object& body) {
  for (const auto& kv : body) {
    bool known = false;
    for (const F& f : fields) known = known || f.name == kv.key();
    if (!known) return Error{ErrorCode::BadBody, "unknown field"};
  }
  for (const F& f : fields) {
    const json::value* v = body.if_contains(f.name);
    if (v == nullptr) {
      if (f.required) return bad(f.name, "is missing");
      continue;
    }
    if (auto err = checkField(f, *v)) return err;
  }
  return std::nullopt;
}

std::size_t propertyBytes(const json::object& props) {
  std::size_t bytes = 0;
  for (const auto& kv : props) {
    bytes += kv.key().size() + 4;
    bytes += kv.value().is_string() ? kv.value().get_string().size() + 2 : 20;
  }
  return bytes;
}

}  // namespace protocol
