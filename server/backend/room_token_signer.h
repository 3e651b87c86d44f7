#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// Room-service tokens: "<expiry>.<mac>", the expiry in Unix seconds and the mac the
// HMAC-SHA256 of the user id and the expiry under the server's secret. Nothing is stored:
// any holder of the secret can check a token.
class RoomTokenSigner {
 public:
  struct Token {
    std::string text;
    std::int64_t expiresAt = 0;
  };

  // Throws std::invalid_argument for an empty secret, which would let anyone sign tokens.
  RoomTokenSigner(std::string secret, std::int64_t lifetimeSeconds);

  Token issue(std::string_view userId, std::int64_t now) const;
  // True when the token was issued for userId and is not expired at now; why gets the reason
  // otherwise (never the token itself).
  bool verify(std::string_view userId, std::string_view token, std::int64_t now, std::string* why) const;

 private:
  std::string mac(std::string_view userId, std::string_view expiry) const;

  std::string secret_;
  std::int64_t lifetimeSeconds_;
};

}  // namespace server
