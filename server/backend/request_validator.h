#pragma once

#include <boost/json/object.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/backend/backend_operations.h"

namespace server {

struct RequestLimits {
  std::size_t maxValueBytes;  // per user-data value
};

// Checking
// nullopt when every field of the body fits its rule; otherwise an error reply naming the first
// field that does not. Fields the operation does not know are ignored.
std::optional<BackendReply> checkFields(const BackendOperation& operation, const boost::json::object& body,
                                        const RequestLimits& limits);

// Reading fields of a checked body; each returns the fallback when the field is absent.
std::string_view textField(const boost::json::object& body, std::string_view name);
bool boolField(const boost::json::object& body, std::string_view name, bool fallback);
std::int64_t integerField(const boost::json::object& body, std::string_view name, std::int64_t fallback);
std::vector<std::string> textListField(const boost::json::object& body, std::string_view name);
// The account a request is about: its "playerId" field, or the caller when there is none.
std::string requestedPlayer(const BackendRequest& request);

}  // namespace server
