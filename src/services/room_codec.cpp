/*
 * Converts between the room service's message bodies and the plain structs the client works with.
 * JSON readers go through the small helpers at the top, which turn a missing or wrongly typed
 * value into a default instead of failing. Events take a separate path through flat bodies, with
 * flatContent() for sending and readEvent() for receiving. The functions keep no state between
 * calls, and their results own their data, except that a flat text still points into the content
 * it was made from.
 */
#include "services/room_codec.h"

#include <boost/json/array.hpp>
#include <limits>

namespace services::room_codec {
namespace json = boost::json;

namespace {

// JSON integers can be stored signed or unsigned. An unsigned one above the signed range is
// capped, so 9223372036854775808 becomes 9223372036854775807 instead of turning negative. A value
// that is not an integer gives 0.
std::int64_t readInt(const json::value& v) {
  if (v.is_int64()) return v.get_int64();
  if (v.is_uint64()) return static_cast<std::int64_t>(std::min<std::uint64_t>(v.get_uint64(), INT64_MAX));
  return 0;
}

// A missing key and a value that is not a string both give an empty string.
std::string readText(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  return v != nullptr && v->is_string() ? std::string(v->get_string()) : std::string();
}

// A missing key gives 0, the same result as a value that is not an integer.
int readSmallInt(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  return v != nullptr ? static_cast<int>(readInt(*v)) : 0;
}

// The fallback covers both a missing key and a value that is not a boolean.
bool readBool(const json::object& o, std::string_view key, bool fallback) {
  const json::value* v = o.if_contains(key);
  return v != nullptr && v->is_bool() ? v->get_bool() : fallback;
}

// Returns a reference, so the empty object is static to stay valid after the call. Otherwise the
// result points into o and lives only as long as o does.
const json::object& readObject(const json::object& o, std::string_view key) {
  static const json::object kEmpty;
  const json::value* v = o.if_contains(key);
  return v != nullptr && v->is_object() ? v->get_object() : kEmpty;
}

json::array textsToJson(const std::vector<std::string>& texts) {
  json::array a;
  for (const std::string& t : texts) a.emplace_back(t);
  return a;
}

}  // namespace

json::object toJson(const Properties& props) {
  json::object o;
  for (const auto& [key, value] : props) {
    std::visit(
        [&o, &key](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            // A none value has to be written as null and not left out, because it is what asks for
            // the key's removal.
            o[key] = nullptr;
          } else {
            o[key] = v;
          }
        },
        value);
  }
  return o;
}

// Booleans, integers and strings are mapped; for null or another kind the key is kept with a
// default-constructed value. So {"map": 3, "old": null} gives two entries, and the second is not
// lost.
Properties readProperties(const json::object& props) {
  Properties out;
  for (const auto& kv : props) {
    const json::value& v = kv.value();
    PropertyValue value;
    if (v.is_bool()) {
      value = v.get_bool();
    } else if (v.is_int64() || v.is_uint64()) {
      value = readInt(v);
    } else if (v.is_string()) {
      value = std::string(v.get_string());
    }
    out.emplace(std::string(kv.key()), std::move(value));
  }
  return out;
}

protocol::FlatValue flatContent(const EventContent& content) {
  using Kind = protocol::FlatValue::Kind;
  if (const auto* i = std::get_if<std::int32_t>(&content))
    return {.kind = Kind::Int, .number = *i, .text = {}};
  if (const auto* s = std::get_if<std::string>(&content))
    return {.kind = Kind::Text, .number = 0, .text = *s};
  // Content that is neither an integer nor a text is sent as an explicit null, so the field is
  // still present.
  return {.kind = Kind::Null, .number = 0, .text = {}};
}

namespace {

// An event's content as the shape check let it through: null, a 32-bit integer or a text.
EventContent readContent(const protocol::FlatValue& content) {
  using Kind = protocol::FlatValue::Kind;
  if (content.kind == Kind::Int) return static_cast<std::int32_t>(content.number);
  // Copied into a string because the flat value only views the message's text, while the event
  // must be usable on its own.
  if (content.kind == Kind::Text) return std::string(content.text);
  return std::monostate{};
}

}  // namespace

// Fields are matched by key, so their order does not matter. Unknown keys are skipped, and a
// missing one leaves the default: code 0, sender 0.
RaisedEvent readEvent(const protocol::FlatBody& body) {
  RaisedEvent event;
  for (const protocol::FlatField& field : body) {
    if (field.key == "code") {
      event.code = static_cast<std::uint8_t>(field.value.number);
    } else if (field.key == "sender") {
      event.sender = static_cast<int>(field.value.number);
    } else if (field.key == "content") {
      event.content = readContent(field.value);
    }
  }
  return event;
}

json::object createBody(const std::string& name, const RoomOptions& options) {
  json::object body{{"maxPlayers", options.maxPlayers},
                    {"isOpen", options.isOpen},
                    {"isVisible", options.isVisible},
                    {"props", toJson(options.props)},
                    {"lobbyProps", textsToJson(options.lobbyProps)}};
  // An empty name is left out of the body and not sent as "", which leaves the naming to the
  // service.
  if (!name.empty()) body["name"] = name;
  return body;
}

PlayerInfo readPlayer(const json::object& player) {
  // The values follow the field order of PlayerInfo, so reordering that struct would swap them
  // here.
  return {readSmallInt(player, "actor"), readText(player, "userId"), readText(player, "nickname")};
}

// The room's own fields sit under "room", but the players, the master and the joiner's number sit
// beside it. For {"room": {"name": "r1"}, "players": [...], "master": 1, "actor": 2} the name
// comes from the inner object, masterActor is 1 and *actor is 2. actor must not be null.
RoomInfo readJoinedRoom(const json::object& body, int* actor) {
  const json::object& room = readObject(body, "room");
  RoomInfo info;
  info.name = readText(room, "name");
  info.maxPlayers = readSmallInt(room, "maxPlayers");
  // A room whose reply lacks these flags counts as open and visible.
  info.isOpen = readBool(room, "isOpen", true);
  info.isVisible = readBool(room, "isVisible", true);
  info.props = readProperties(readObject(room, "props"));
  if (const json::value* keys = room.if_contains("lobbyProps")) info.lobbyProps = readTexts(*keys);
  if (const json::value* players = body.if_contains("players"); players != nullptr && players->is_array()) {
    for (const json::value& p : players->get_array()) {
      // Entries that are not objects are skipped; the others keep the order of the reply.
      if (p.is_object()) info.players.push_back(readPlayer(p.get_object()));
    }
  }
  info.masterActor = readSmallInt(body, "master");
  *actor = readSmallInt(body, "actor");
  return info;
}

// The values follow the field order of RoomListEntry, and missing "props" give an empty map.
RoomListEntry readListEntry(const json::object& entry) {
  return {readText(entry, "name"), readSmallInt(entry, "playerCount"), readSmallInt(entry, "maxPlayers"),
          readProperties(readObject(entry, "props"))};
}

// A value that is not an array gives an empty list, and elements that are not strings are skipped:
// ["a", 1, "b"] gives "a" and "b".
std::vector<std::string> readTexts(const json::value& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const json::value& v : list.get_array()) {
    if (v.is_string()) out.emplace_back(v.get_string());
  }
  return out;
}

}  // namespace services::room_codec
