#pragma once

#include <string>
#include <string_view>

namespace server {

// Argon2id with a fresh random salt per password; the encoded form carries salt and cost, so
// hashes made with older costs still verify after the costs change.
class PasswordHasher {
 public:
  // The encoded hash of the password ("$argon2id$v=19$m=...").
  static std::string hash(std::string_view password);
  // True when the password matches the encoded hash; false also for a malformed hash.
  static bool verify(std::string_view encodedHash, std::string_view password);
  // A hash of a random password nobody knows, made once at today's costs: checked against when a
  // sign-in names no account, so that refusing it costs what refusing a wrong password does.
  static const std::string& noAccountHash();
};

}  // namespace server
