/*
 * Checks a parsed upgrade request and builds the 101 response as raw text, with the accept key
 * that proves to the client that its own key was read.
 */
#include "server/net/ws_handshake.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <boost/beast/websocket/rfc6455.hpp>

namespace server {
namespace http = boost::beast::http;

std::string wsAcceptKey(std::string_view clientKey) {
  // The fixed GUID comes from RFC 6455; the client does the same sum and compares.
  const std::string text = std::string(clientKey) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  // 20 digest bytes encode to 4 * 7 = 28 characters; the extra byte holds the terminating NUL,
  // which EVP_EncodeBlock writes but leaves out of n.
  unsigned char encoded[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
  const int n = EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
  return std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(n));
}

// why is written only on a refusal and must not be null then.
std::optional<std::string> wsAcceptResponse(const http::request<http::string_body>& request,
                                            std::string* why) {
  if (!boost::beast::websocket::is_upgrade(request)) {
    *why = "not a WebSocket upgrade";
    return std::nullopt;
  }
  if (request[http::field::sec_websocket_version] != "13") {
    *why = "only WebSocket version 13 is spoken";
    return std::nullopt;
  }
  const std::string_view key = request[http::field::sec_websocket_key];
  if (key.size() != 24) {  // base64 of 16 bytes
    *why = "bad Sec-WebSocket-Key";
    return std::nullopt;
  }
  return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
         "Upgrade\r\nSec-WebSocket-Accept: " +
         wsAcceptKey(key) + "\r\n\r\n";
}

}  // namespace server
