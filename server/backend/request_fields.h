#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/backend/backend_context.h"

namespace server {

// Reading fields of a body already checked against its operation's shape; each returns the
// fallback when the field is absent.
std::string_view textField(const boost::json::object& body, std::string_view name);
bool boolField(const boost::json::object& body, std::string_view name, bool fallback);
std::int64_t integerField(const boost::json::object& body, std::string_view name, std::int64_t fallback);
std::vector<std::string> textListField(const boost::json::object& body, std::string_view name);
// The account a request is about: its "playerId" field, or the caller when there is none.
std::string requestedPlayer(const BackendRequest& request);

}  // namespace server
