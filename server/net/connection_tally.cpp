/*
 * Keeps a count per kind through tickets, each standing for one unit in counts they share. Moving
 * a ticket empties its source, so the unit is given back once; become and release do nothing on an
 * empty ticket.
 */
#include "server/net/connection_tally.h"

#include <numeric>
#include <utility>

namespace server {

ConnectionTally::Ticket::Ticket(std::shared_ptr<Counts> counts, Kind kind)
    : counts_(std::move(counts)), kind_(kind) {
  ++(*counts_)[static_cast<std::size_t>(kind_)];
}

ConnectionTally::Ticket::Ticket(Ticket&& other) noexcept
    : counts_(std::move(other.counts_)), kind_(other.kind_) {}

ConnectionTally::Ticket& ConnectionTally::Ticket::operator=(Ticket&& other) noexcept {
  if (this != &other) {
    // Gives back the unit held so far before taking over the other's; otherwise it would stay
    // counted.
    release();
    counts_ = std::move(other.counts_);
    kind_ = other.kind_;
  }
  return *this;
}

void ConnectionTally::Ticket::become(Kind kind) {
  if (!counts_) return;
  --(*counts_)[static_cast<std::size_t>(kind_)];
  kind_ = kind;
  ++(*counts_)[static_cast<std::size_t>(kind_)];
}

void ConnectionTally::Ticket::release() {
  if (!counts_) return;
  --(*counts_)[static_cast<std::size_t>(kind_)];
  counts_.reset();
}

std::size_t ConnectionTally::total() const { return std::accumulate(counts_->begin(), counts_->end(), std::size_t{0}); }

}  // namespace server
