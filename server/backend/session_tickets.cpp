/*
 * Issues random sign-in tickets and finds their accounts again; both methods hash the ticket's hex
 * text the same way, or no lookup would match.
 */
#include "server/backend/session_tickets.h"

#include "server/backend/secret_text.h"
#include "server/storage/storage.h"

namespace server {

namespace {

constexpr std::size_t kTicketBytes = 32;

}  // namespace

std::string SessionTickets::issue(std::string_view accountId, std::int64_t now) {
  storage_.deleteExpired(now);
  std::string ticket = randomHex(kTicketBytes);
  storage_.storeSession({sha256Hex(ticket), std::string(accountId), now + kLifetimeSeconds});
  return ticket;
}

std::optional<std::string> SessionTickets::accountOf(std::string_view ticket, std::int64_t now) {
  // Two hex digits per byte make 64 characters; another length is refused before hashing and
  // storage.
  if (ticket.size() != kTicketBytes * 2) return std::nullopt;
  return storage_.findSession(sha256Hex(ticket), now);
}

}  // namespace server
