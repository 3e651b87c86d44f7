#pragma once

#include <string>
#include <string_view>

namespace services {

// The secrets of one authorization request (RFC 7636, S256): a fresh state and code verifier
// from the system's random source, and the challenge the provider is shown.
struct PkceRequest {
  std::string state;
  std::string verifier;
  std::string challenge;

  static PkceRequest fresh();
};

// base64url without padding.
std::string base64Url(std::string_view bytes);
// The S256 challenge of a verifier: base64url(SHA-256(verifier)).
std::string s256Challenge(std::string_view verifier);
// Form and query encoding: unreserved characters as they are, every other byte as %XX.
std::string urlEncode(std::string_view text);
// The value of one query parameter of "a=1&b=2", decoded; empty when absent.
std::string queryValue(std::string_view query, std::string_view name);

}  // namespace services
