#pragma once

#include <boost/json/object.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "protocol/result.h"

namespace protocol {

// The one table of what may travel on /rooms and /chat: each operation with the shape of its
// request body and of its reply body, and each push with the shape of its body. Servers check
// requests against it before a handler runs; clients may check replies and pushes the same way.

enum class Service { Rooms, Chat };

enum class FieldType {
  Text,    // a string of minLen..maxLen bytes
  Int,     // an integer in [min, max]
  Number,  // an integer or a fraction in [min, max]
  Bool,
  TextList,      // an array of up to maxItems strings of minLen..maxLen bytes each
  Properties,    // an object of up to maxItems keys (1..kMaxPropertyKeyBytes) whose values are
                 // texts (up to kMaxPropertyTextBytes), integers, true/false, or null
  EventContent,  // null, a 32-bit signed integer, or a text of up to kMaxEventTextBytes
  Record,        // an object of the nested fields
  RecordList,    // an array of up to maxItems objects of the nested fields
};

struct FieldSpec {
  std::string_view name;
  FieldType type;
  bool required = true;
  std::size_t minLen = 0;
  std::size_t maxLen = 0;
  std::size_t maxItems = 0;
  std::int64_t min = 0;
  std::int64_t max = 0;
  std::span<const FieldSpec> fields{};
};

struct OperationSpec {
  Service service;
  std::string_view name;
  std::span<const FieldSpec> request;
  std::span<const FieldSpec> reply;
};

struct PushSpec {
  Service service;
  std::string_view name;
  std::span<const FieldSpec> body;
};

// Operation names
namespace op {
inline constexpr std::string_view Authenticate = "Authenticate";
inline constexpr std::string_view JoinLobby = "JoinLobby";
inline constexpr std::string_view LeaveLobby = "LeaveLobby";
inline constexpr std::string_view JoinRandomRoom = "JoinRandomRoom";
inline constexpr std::string_view CreateRoom = "CreateRoom";
inline constexpr std::string_view JoinRoom = "JoinRoom";
inline constexpr std::string_view LeaveRoom = "LeaveRoom";
inline constexpr std::string_view SetRoomFlags = "SetRoomFlags";
inline constexpr std::string_view SetRoomProperties = "SetRoomProperties";
inline constexpr std::string_view RaiseEvent = "RaiseEvent";
inline constexpr std::string_view SetBackgroundTimeout = "SetBackgroundTimeout";
inline constexpr std::string_view SetBackground = "SetBackground";
inline constexpr std::string_view Subscribe = "Subscribe";
inline constexpr std::string_view Unsubscribe = "Unsubscribe";
inline constexpr std::string_view SetStatus = "SetStatus";
inline constexpr std::string_view SendPrivateMessage = "SendPrivateMessage";
inline constexpr std::string_view AddFriends = "AddFriends";
inline constexpr std::string_view RemoveFriends = "RemoveFriends";
}  // namespace op

// Push names
namespace ev {
inline constexpr std::string_view ConnectedToMaster = "ConnectedToMaster";
inline constexpr std::string_view JoinedLobby = "JoinedLobby";
inline constexpr std::string_view LeftLobby = "LeftLobby";
inline constexpr std::string_view RoomListChanged = "RoomListChanged";
inline constexpr std::string_view PlayerEntered = "PlayerEntered";
inline constexpr std::string_view PlayerLeft = "PlayerLeft";
inline constexpr std::string_view MasterClientSwitched = "MasterClientSwitched";
inline constexpr std::string_view RoomPropertiesChanged = "RoomPropertiesChanged";
inline constexpr std::string_view RoomFlagsChanged = "RoomFlagsChanged";
inline constexpr std::string_view Event = "Event";
inline constexpr std::string_view StatusUpdate = "StatusUpdate";
inline constexpr std::string_view PrivateMessage = "PrivateMessage";
}  // namespace ev

// Looking up
std::span<const OperationSpec> operations();
std::span<const PushSpec> pushes();
const OperationSpec* findOperation(Service service, std::string_view name);
const PushSpec* findPush(Service service, std::string_view name);

// Checking a body against a shape: nothing when it fits, else a BAD_BODY error naming the field.
std::optional<Error> checkFields(std::span<const FieldSpec> fields, const boost::json::object& body);

// The approximate encoded size of a property map, for the per-room cap.
std::size_t propertyBytes(const boost::json::object& props);

}  // namespace protocol
