#pragma once

#include <boost/json/object.hpp>
#include <string>
#include <string_view>

namespace server {

// The answer of one backend operation.
struct BackendAnswer {
  bool ok = true;
  boost::json::object body;  // on success
  std::string code;          // on failure
  std::string message;       // on failure
};

// What the front and the cores need of the account backend. The real server adapts the backend
// service to it; tests put a double behind it.
class BackendPort {
 public:
  virtual ~BackendPort() = default;
  // Runs one backend operation; session is the caller's session ticket (empty when none).
  virtual BackendAnswer call(std::string_view op, const boost::json::object& body,
                             std::string_view session) = 0;
  // True when token is a valid, unexpired room-service token for userId; why gets a reason otherwise.
  virtual bool verifyRoomToken(std::string_view userId, std::string_view token, std::string* why) const = 0;
};

}  // namespace server
