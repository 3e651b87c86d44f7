#pragma once

#include <boost/json/object.hpp>
#include <optional>
#include <string_view>

#include "protocol/result.h"
#include "server/backend_port.h"

namespace server {

// The custom authentication both realtime services take: the service's own
// application id, a "username" naming the same user as "userId", and a
// "Token" that is the backend's room-service token for that user. Nothing
// when it holds; otherwise the refusal to answer with.
std::optional<protocol::Error> checkCustomAuth(const boost::json::object& body, std::string_view appId,
                                               const BackendPort& backend);

}  // namespace server
