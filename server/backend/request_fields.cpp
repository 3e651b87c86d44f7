/*
 * Reads typed values out of a JSON body without ever reporting an error. A field that is absent or
 * of the wrong type gives the fallback or an empty result, so a caller cannot tell these cases
 * apart here. The functions keep no state.
 */
#include "server/backend/request_fields.h"

#include <boost/json/value.hpp>
#include <limits>
#include <optional>

namespace server {

namespace json = boost::json;

namespace {

// A double gives nullopt even when whole, such as 5.0, and so does an unsigned value from 2^63 up.
std::optional<std::int64_t> asInteger(const json::value& value) {
  if (value.is_int64()) return value.get_int64();
  if (value.is_uint64() && value.get_uint64() <= std::numeric_limits<std::int64_t>::max()) {
    return static_cast<std::int64_t>(value.get_uint64());
  }
  return std::nullopt;
}

}  // namespace

// The view points into the body's own storage, so the body must outlive it unchanged.
std::string_view textField(const json::object& body, std::string_view name) {
  const json::value* value = body.if_contains(name);
  if (value == nullptr || !value->is_string()) return {};
  return value->get_string();
}

bool boolField(const json::object& body, std::string_view name, bool fallback) {
  const json::value* value = body.if_contains(name);
  return value != nullptr && value->is_bool() ? value->get_bool() : fallback;
}

std::int64_t integerField(const json::object& body, std::string_view name, std::int64_t fallback) {
  const json::value* value = body.if_contains(name);
  if (value == nullptr) return fallback;
  return asInteger(*value).value_or(fallback);
}

std::vector<std::string> textListField(const json::object& body, std::string_view name) {
  std::vector<std::string> list;
  const json::value* value = body.if_contains(name);
  if (value == nullptr || !value->is_array()) return list;
  for (const json::value& entry : value->get_array()) {
    // Entries that are not text are skipped; order and duplicates are kept.
    if (entry.is_string()) list.emplace_back(entry.get_string());
  }
  return list;
}

// An empty "playerId" counts as absent.
std::string requestedPlayer(const BackendRequest& request) {
  const std::string_view playerId = textField(request.body, "playerId");
  return playerId.empty() ? request.callerId : std::string(playerId);
}

}  // namespace server
