#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

class Storage;

// Session tickets: 256 random bits handed to the client once; storage keeps only their
// SHA-256, so a copy of the data file signs nobody in.
class SessionTickets {
 public:
  static constexpr std::int64_t kLifetimeSeconds = 24 * 60 * 60;

  explicit SessionTickets(Storage& storage) : storage_(storage) {}

  // A new ticket for the account, valid for kLifetimeSeconds from now.
  std::string issue(std::string_view accountId, std::int64_t now);
  // The account of a valid, unexpired ticket.
  std::optional<std::string> accountOf(std::string_view ticket, std::int64_t now);

 private:
  Storage& storage_;
};

}  // namespace server
