/*
 * Checks the request body's fields against the application id, then each other, then the backend,
 * and returns the first failure, so the backend is asked only once both comparisons pass.
 */
#include "server/custom_auth_check.h"

#include <string>

#include "server/request_gate.h"

namespace server {

std::optional<protocol::Error> checkCustomAuth(const boost::json::object& body, std::string_view appId,
                                               const BackendPort& backend) {
  using protocol::ErrorCode;
  if (bodyText(body, "appId") != appId)
    return protocol::Error{ErrorCode::WrongAppId, "Unknown application id"};
  const std::string_view userId = bodyText(body, "userId");
  // Only userId is verified below, so a differing username must stop here.
  if (bodyText(body, "username") != userId) {
    return protocol::Error{ErrorCode::AuthFailed,
                           "Authentication failed: username does not match the user id"};
  }
  // Read only when verification fails; its text becomes part of the refusal.
  std::string why;
  if (!backend.verifyRoomToken(userId, bodyText(body, "Token"), &why)) {
    return protocol::Error{ErrorCode::AuthFailed, "Authentication failed: " + why};
  }
  return std::nullopt;
}

}  // namespace server
