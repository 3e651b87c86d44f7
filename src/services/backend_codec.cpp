/*
 * Reads the JSON bodies of backend replies into typed results, accepting a body whole or not at
 * all. Small helpers fetch one field by key and check its type; the read functions combine them
 * and add rules of their own, such as non-empty ids or ranges. Unknown extra fields are ignored,
 * and a refusal does not say which field caused it.
 */
#include "services/backend_codec.h"

#include <boost/json/value.hpp>
#include <limits>

namespace services::backend_codec {
namespace json = boost::json;

namespace {

// An absent key and a value of another type give the same empty result; an empty text is still a
// text, so callers that need content test for it themselves.
std::optional<std::string> text(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return std::string(v->get_string());
}

// An absent optional text reads as empty; one of the wrong type does not read.
bool optionalText(const json::object& o, std::string_view key, std::string& out) {
  if (!o.contains(key)) return true;
  auto t = text(o, key);
  if (!t) return false;
  out = std::move(*t);
  return true;
}

// Numbers held as floating point are refused even when whole: 5 reads, 5.0 does not.
std::optional<std::int64_t> integer(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (v == nullptr) return std::nullopt;
  if (v->is_int64()) return v->get_int64();
  // An unsigned value is taken only if it fits the signed type, since the cast would otherwise
  // change it.
  if (v->is_uint64() &&
      v->get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(v->get_uint64());
  }
  return std::nullopt;
}

// The pointer refers into o, so it is valid only while that object lives unchanged.
const json::array* array(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  return v != nullptr && v->is_array() ? &v->get_array() : nullptr;
}

}  // namespace

std::optional<SignIn> readSignIn(const json::object& body) {
  auto id = text(body, "playerId");
  auto ticket = text(body, "sessionTicket");
  const json::value* created = body.if_contains("newlyCreated");
  // An empty id or ticket is refused here, so signIn cannot store a blank session as a success.
  if (!id || id->empty() || !ticket || ticket->empty() || created == nullptr || !created->is_bool()) {
    return std::nullopt;
  }
  return SignIn{{std::move(*id), created->get_bool()}, std::move(*ticket)};
}

std::optional<UserData> readUserData(const json::object& body) {
  const json::value* data = body.if_contains("data");
  if (data == nullptr || !data->is_object()) return std::nullopt;
  UserData out;
  for (const auto& kv : data->get_object()) {
    // One value that is not text refuses the whole data set, rather than returning it with a key
    // silently left out.
    if (!kv.value().is_string()) return std::nullopt;
    out.emplace(std::string(kv.key()), std::string(kv.value().get_string()));
  }
  return out;
}

std::optional<std::string> readDisplayName(const json::object& body) { return text(body, "displayName"); }

std::optional<std::vector<FriendEntry>> readFriends(const json::object& body) {
  const json::array* friends = array(body, "friends");
  if (friends == nullptr) return std::nullopt;
  std::vector<FriendEntry> out;
  for (const json::value& v : *friends) {
    if (!v.is_object()) return std::nullopt;
    FriendEntry entry;
    auto id = text(v.get_object(), "playerId");
    // A friend without a displayName is kept with an empty one, but a missing playerId refuses the
    // entire list.
    if (!id || !optionalText(v.get_object(), "displayName", entry.displayName)) return std::nullopt;
    entry.playerId = std::move(*id);
    out.push_back(std::move(entry));
  }
  return out;
}

std::optional<std::vector<LeaderboardEntry>> readLeaderboard(const json::object& body) {
  const json::array* rows = array(body, "leaderboard");
  if (rows == nullptr) return std::nullopt;
  std::vector<LeaderboardEntry> out;
  for (const json::value& v : *rows) {
    if (!v.is_object()) return std::nullopt;
    const json::object& o = v.get_object();
    LeaderboardEntry entry;
    auto id = text(o, "playerId");
    auto position = integer(o, "position");
    auto value = integer(o, "statValue");
    // The presence tests come first because the later ones dereference position. The upper bound
    // guards the cast to int below: with a 32-bit int, 2147483647 passes and 2147483648 is
    // refused. statValue stays 64 bits wide and may be negative.
    if (!id || !position || !value || *position < 0 || *position > std::numeric_limits<int>::max() ||
        !optionalText(o, "displayName", entry.displayName)) {
      return std::nullopt;
    }
    entry.playerId = std::move(*id);
    entry.position = static_cast<int>(*position);
    entry.statValue = *value;
    out.push_back(std::move(entry));
  }
  return out;
}

std::optional<RoomServiceToken> readToken(const json::object& body) {
  auto id = text(body, "playerId");
  auto token = text(body, "token");
  auto expires = integer(body, "expiresAt");
  // Only the token must be non-empty; playerId may be an empty text here, unlike in readSignIn.
  // The expiry is not compared with the current time.
  if (!id || !token || token->empty() || !expires) return std::nullopt;
  return RoomServiceToken{std::move(*id), std::move(*token), *expires};
}

std::optional<std::int64_t> readServerTime(const json::object& body) { return integer(body, "unixTime"); }

}  // namespace services::backend_codec
