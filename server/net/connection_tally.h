#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace server {

// Counts the open connections by what they serve: the connection cap is checked against the total,
// and the metrics show each kind. Loop thread only; a ticket may outlive the tally's owner.
class ConnectionTally {
 public:
  enum class Kind { Http, Rooms, Chat, Backend, Refused, Count };  // Refused: past the cap, being answered
  using Counts = std::array<std::size_t, static_cast<std::size_t>(Kind::Count)>;

  // One open connection, counted until the ticket ends.
  class Ticket {
   public:
    Ticket() = default;
    Ticket(std::shared_ptr<Counts> counts, Kind kind);
    Ticket(Ticket&& other) noexcept;
    Ticket& operator=(Ticket&& other) noexcept;
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket() { release(); }

    // The connection now serves another kind (an HTTP connection upgraded to a WebSocket).
    void become(Kind kind);

   private:
    void release();

    std::shared_ptr<Counts> counts_;
    Kind kind_ = Kind::Http;
  };

  Ticket open(Kind kind) { return Ticket(counts_, kind); }
  std::size_t total() const;
  std::size_t count(Kind kind) const { return (*counts_)[static_cast<std::size_t>(kind)]; }

 private:
  std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
};

}  // namespace server
