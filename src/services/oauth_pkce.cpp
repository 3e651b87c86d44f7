/*
 * Makes the secrets of a sign-in request and the text encodings that carry them through URLs.
 * Random bytes from OpenSSL become base64url text for the state and the verifier, and the verifier
 * is hashed into the challenge. urlEncode and queryValue serve the two ends of a query string: one
 * escapes a value going out, the other finds and decodes one coming back. No function keeps state
 * between calls.
 */
#include "services/oauth_pkce.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <cctype>
#include <stdexcept>

namespace services {
namespace {

std::string randomText(std::size_t bytes) {
  std::string raw(bytes, '\0');
  // RAND_bytes returns 1 only on success. Anything else throws, so a buffer still full of zeros
  // never becomes a guessable state or verifier.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size())) != 1)
    throw std::runtime_error("no random bytes for a sign-in request");
  return base64Url(raw);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' without two hex digits after it is kept as it stands, so bad input never fails: "%41+%zz"
// becomes "A %zz".
std::string urlDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// 32 random bytes give a 43-character verifier, the shortest RFC 7636 allows.
PkceRequest PkceRequest::fresh() {
  PkceRequest request;
  request.state = randomText(16);
  request.verifier = randomText(32);
  // The hash covers the verifier's 43 characters, not the 32 bytes behind them, because the text
  // is what the provider receives and hashes later.
  request.challenge = s256Challenge(request.verifier);
  return request;
}

std::string base64Url(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // Without the casts a byte above 127 could sign-extend and overwrite the bits of its
    // neighbours.
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(n >> shift) & 63];
  }
  // One byte left over gives two characters and two give three: "M" becomes "TQ" and "Ma" becomes
  // "TWE".
  if (i + 1 == bytes.size()) {
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
  } else if (i + 2 == bytes.size()) {
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
    for (int shift : {18, 12, 6}) out += kAlphabet[(n >> shift) & 63];
  }
  return out;
}

std::string s256Challenge(std::string_view verifier) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
  return base64Url(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string urlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Bytes are taken unsigned because std::isalnum is undefined for most negative values and c >> 4
  // must stay within kHex. '&' (0x26) becomes "%26".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string queryValue(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    // Pairs are split before they are decoded, so an escaped '&' or '=' stays inside its value.
    // The first match wins.
    const std::string_view pair = query.substr(0, amp);
    const auto eq = pair.find('=');
    if (urlDecode(pair.substr(0, eq)) == name) return eq == std::string_view::npos ? "" : urlDecode(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

}  // namespace services
