/*
 * Turns passwords into self-describing Argon2id text and checks them against it. hash() draws a
 * salt and lets the library write salt, costs and digest into one string; verify() takes them back
 * from that string, so the constants here shape new hashes alone.
 */
#include "server/backend/password_hasher.h"

#include <argon2.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

#include "server/backend/secret_text.h"

namespace server {

namespace {

// The interactive-login costs recommended for Argon2id: 19 MiB, two passes, one lane.
constexpr std::uint32_t kTimeCost = 2;
// The library counts memory in KiB: 19 * 1024 = 19456.
constexpr std::uint32_t kMemoryKiB = 19 * 1024;
constexpr std::uint32_t kLanes = 1;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

}  // namespace

std::string PasswordHasher::hash(std::string_view password) {
  std::array<unsigned char, kSaltBytes> salt{};
  // Going on with the zero-filled salt would give equal passwords equal hashes.
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
    throw std::runtime_error("the random source failed");
  }
  std::string encoded(argon2_encodedlen(kTimeCost, kMemoryKiB, kLanes, kSaltBytes, kHashBytes, Argon2_id),
                      '\0');
  const int rc = argon2id_hash_encoded(kTimeCost, kMemoryKiB, kLanes, password.data(), password.size(),
                                       salt.data(), salt.size(), kHashBytes, encoded.data(), encoded.size());
  if (rc != ARGON2_OK) throw std::runtime_error(argon2_error_message(rc));
  // The buffer has room for the C string's terminator, which must not stay in the returned text.
  encoded.resize(encoded.find('\0'));
  return encoded;
}

bool PasswordHasher::verify(std::string_view encodedHash, std::string_view password) {
  // The library needs a terminated C string, which a string_view does not promise.
  const std::string encoded(encodedHash);
  return argon2id_verify(encoded.c_str(), password.data(), password.size()) == ARGON2_OK;
}

// The first call pays for a full hash; later ones reuse it.
const std::string& PasswordHasher::noAccountHash() {
  static const std::string hashed = hash(randomHex(16));
  return hashed;
}

}  // namespace server
