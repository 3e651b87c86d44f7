#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace server {

// Cryptographic helpers for the backend's secrets, all on OpenSSL.

// byteCount bytes from the system's cryptographic random source, as lower-case hexadecimal.
std::string randomHex(std::size_t byteCount);
// SHA-256 of the text, as lower-case hexadecimal.
std::string sha256Hex(std::string_view text);
// HMAC-SHA256 of the message under the key, as lower-case hexadecimal.
std::string hmacSha256Hex(std::string_view key, std::string_view message);
// Compares two texts in time that depends only on their lengths.
bool equalConstantTime(std::string_view a, std::string_view b);

}  // namespace server
