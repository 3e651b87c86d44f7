#include "server/backend/backend_reply.h"

#include <utility>

namespace server {

BackendReply replyOk(boost::json::object body) { return BackendReply{true, std::move(body), {}, {}}; }

BackendReply replyError(std::string_view code, std::string message) {
  return BackendReply{false, {}, std::string(code), std::move(message)};
}

BackendReply replyUnknownPlayer(std::string_view id) {
  return replyError(backend_error::kAccountNotFound, "no player has the id \"" + std::string(id) + "\"");
}

}  // namespace server
