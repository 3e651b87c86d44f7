#pragma once

#include <boost/json/object.hpp>
#include <string>
#include <string_view>

#include "protocol/error_code.h"

namespace server {

// The answer to one backend request: a body on success, a code and a readable message otherwise
// (docs/protocol-backend.md lists when each code is sent).
struct BackendReply {
  bool ok = true;
  boost::json::object body;
  protocol::ErrorCode code = protocol::ErrorCode::Internal;  // on failure
  std::string message;                                       // on failure
};

BackendReply replyOk(boost::json::object body = {});
BackendReply replyError(protocol::ErrorCode code, std::string message);
// ACCOUNT_NOT_FOUND naming the id.
BackendReply replyUnknownPlayer(std::string_view id);

}  // namespace server
