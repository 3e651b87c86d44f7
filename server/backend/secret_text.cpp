/*
 * Wraps OpenSSL's random source, SHA-256 and HMAC so that results come back as hexadecimal text
 * and failures as std::runtime_error. The three producers share toHex, which doubles the length: a
 * 32-byte digest becomes 64 digits.
 */
#include "server/backend/secret_text.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace server {

namespace {

std::string toHex(const unsigned char* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    // The high half goes first, so the byte 0x2f becomes "2f".
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 0x0f]);
  }
  return hex;
}

}  // namespace

std::string randomHex(std::size_t byteCount) {
  std::vector<unsigned char> bytes(byteCount);
  // The buffer starts as zeros, so ignoring a failure here would return a predictable value.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("the random source failed");
  }
  return toHex(bytes.data(), bytes.size());
}

std::string sha256Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  return toHex(digest, length);
}

std::string hmacSha256Hex(std::string_view key, std::string_view message) {
  // The buffer fits OpenSSL's largest digest; length receives the bytes actually written.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
           &length) == nullptr) {
    throw std::runtime_error("HMAC-SHA256 failed");
  }
  return toHex(digest, length);
}

bool equalConstantTime(std::string_view a, std::string_view b) {
  // The sizes must match first, or CRYPTO_memcmp would read past the shorter text.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace server
