#pragma once

#include <boost/json/object.hpp>
#include <string>
#include <string_view>

#include "server/backend/backend_reply.h"

namespace server {

// What the front and the cores need of the account backend: the backend core itself, or a double
// in tests.
class BackendPort {
 public:
  virtual ~BackendPort() = default;
  // Runs one backend operation; session is the caller's session ticket (empty when none). Never
  // throws; every bad request gets ok=false with a code and a readable message, and changes nothing.
  virtual BackendReply call(std::string_view op, const boost::json::object& body,
                            std::string_view session) = 0;
  // True when token is a valid, unexpired room-service token for userId; why gets a reason otherwise.
  virtual bool verifyRoomToken(std::string_view userId, std::string_view token, std::string* why) const = 0;
};

}  // namespace server
