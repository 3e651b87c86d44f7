/*
 * Passes backend calls and room-token checks on to the service, adding no checks of its own; it
 * holds a reference, so the service must outlive it.
 */
#include "server/backend_service_port.h"

namespace server {

BackendAnswer BackendServicePort::call(std::string_view op, const boost::json::object& body,
                                       std::string_view session) {
  BackendReply reply = service_.handle(op, body, session);
  return {reply.ok, std::move(reply.body), std::move(reply.code), std::move(reply.message)};
}

bool BackendServicePort::verifyRoomToken(std::string_view userId, std::string_view token,
                                         std::string* why) const {
  return service_.verifyRoomToken(userId, token, why);
}

}  // namespace server
