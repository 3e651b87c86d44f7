#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// Room-service tokens: "<expiry>.<mac>", the expiry in Unix seconds and the mac the
// HMAC-SHA256 of the user id, the expiry and the account's credential stamp under the server's
// secret. Nothing is stored: any holder of the secret can check a token. The stamp changes with the
// account's password, so that a password reset ends the tokens issued before it.
class RoomTokenSigner {
 public:
  struct Token {
    std::string text;
    std::int64_t expiresAt = 0;
  };

  // Throws std::invalid_argument for an empty secret, which would let anyone sign tokens.
  RoomTokenSigner(std::string secret, std::int64_t lifetimeSeconds);

  Token issue(std::string_view userId, std::int64_t now, std::string_view stamp = {}) const;
  // True when the token was issued for userId with this stamp and is not expired at now; why gets
  // the reason otherwise (never the token itself).
  bool verify(std::string_view userId, std::string_view token, std::int64_t now, std::string* why,
              std::string_view stamp = {}) const;
  // The stamp of an account with this encoded password hash (empty for none).
  static std::string credentialStamp(std::string_view passwordHash);

 private:
  std::string mac(std::string_view userId, std::string_view expiry, std::string_view stamp) const;

  std::string secret_;
  std::int64_t lifetimeSeconds_;
};

}  // namespace server
