#include "server/backend/room_token_signer.h"

#include <charconv>
#include <stdexcept>
#include <utility>

#include "server/backend/secret_text.h"

namespace server {

namespace {

constexpr std::size_t kMaxExpiryDigits = 18;

bool refuse(std::string* why, const char* reason) {
  if (why != nullptr) *why = reason;
  return false;
}

bool allDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

RoomTokenSigner::RoomTokenSigner(std::string secret, std::int64_t lifetimeSeconds)
    : secret_(std::move(secret)), lifetimeSeconds_(lifetimeSeconds) {
  if (secret_.empty()) throw std::invalid_argument("the room-token secret must not be empty");
}

// The message puts the user id before the expiry and the stamp; expiry and stamp are hex digits
// only, so the separators split any message in one way and no two (user, expiry, stamp) share a
// mac. Accounts without a stamp sign as they always did.
std::string RoomTokenSigner::mac(std::string_view userId, std::string_view expiry, std::string_view stamp) const {
  std::string message = "room-token\n";
  message.append(userId).append("\n").append(expiry);
  if (!stamp.empty()) message.append("\n").append(stamp);
  return hmacSha256Hex(secret_, message);
}

std::string RoomTokenSigner::credentialStamp(std::string_view passwordHash) {
  return passwordHash.empty() ? std::string() : sha256Hex(passwordHash).substr(0, 32);
}

RoomTokenSigner::Token RoomTokenSigner::issue(std::string_view userId, std::int64_t now,
                                              std::string_view stamp) const {
  const std::int64_t expiresAt = now + lifetimeSeconds_;
  const std::string expiry = std::to_string(expiresAt);
  return {expiry + "." + mac(userId, expiry, stamp), expiresAt};
}

bool RoomTokenSigner::verify(std::string_view userId, std::string_view token, std::int64_t now,
                             std::string* why, std::string_view stamp) const {
  if (token.empty()) return refuse(why, "no token");
  if (userId.empty()) return refuse(why, "no user id");
  const std::size_t dot = token.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > kMaxExpiryDigits) {
    return refuse(why, "malformed token");
  }
  const std::string_view expiry = token.substr(0, dot);
  if (!allDigits(expiry)) return refuse(why, "malformed token");
  if (!equalConstantTime(token.substr(dot + 1), mac(userId, expiry, stamp))) {
    return refuse(why, "token not valid for this user");
  }
  std::int64_t expiresAt = 0;
  std::from_chars(expiry.data(), expiry.data() + expiry.size(), expiresAt);
  if (now >= expiresAt) return refuse(why, "token expired");
  return true;
}

}  // namespace server
