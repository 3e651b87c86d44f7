#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// The opening handshake of a WebSocket connection on the server side.

// The Sec-WebSocket-Accept value for a client's Sec-WebSocket-Key.
std::string wsAcceptKey(std::string_view clientKey);
// The complete "101 Switching Protocols" response to an upgrade request, or nothing when the
// request is not a valid version-13 upgrade (why says what is wrong).
std::optional<std::string> wsAcceptResponse(
    const boost::beast::http::request<boost::beast::http::string_body>& request, std::string* why);

}  // namespace server
