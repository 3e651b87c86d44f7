/*
 * Builds backend replies, moving the body or message in; a success carries a zero-initialized code
 * rather than the struct's default, so check ok before reading code.
 */
#include "server/backend/backend_reply.h"

#include <utility>

namespace server {

using protocol::ErrorCode;

BackendReply replyOk(boost::json::object body) { return BackendReply{true, std::move(body), {}, {}}; }

BackendReply replyError(ErrorCode code, std::string message) {
  return BackendReply{false, {}, code, std::move(message)};
}

BackendReply replyUnknownPlayer(std::string_view id) {
  return replyError(ErrorCode::AccountNotFound, "no player has the id \"" + std::string(id) + "\"");
}

}  // namespace server
