#pragma once

#include <boost/json/value.hpp>
#include <cstddef>
#include <cstdint>

#include "bench/server/server_probe.h"

namespace bench {

// The server's memory per connection, taken alike in every scenario: the growth of its resident
// memory from the moment a first tenth of the clients (the warm-up) is seated and settled, divided
// by the clients seated since. The warm-up absorbs what a process grows once (first buffers,
// allocator arenas, tables sized on first use), and no sign-in runs in the measured process (run.sh
// signs every account in beforehand against a process of its own), so memory they freed is not
// there to be reused. Both used to swing the figure by a factor of six with 500 clients.
class ConnectionMemory {
 public:
  // The warm-up share of a scenario's first batch of rooms: at least one room.
  static std::size_t warmUpRooms(std::size_t rooms) { return rooms / 10 > 0 ? rooms / 10 : 1; }

  // Once the warm-up's clients are seated and settled.
  void takeBaseline(const ServerProbe& probe, std::size_t clients);
  // Bytes per client seated after the baseline, or null before the baseline or without such clients.
  boost::json::value perConnection(const ServerProbe& probe, std::size_t clients) const;
  // Total growth since the baseline, in bytes (0 before it).
  std::int64_t growth(const ServerProbe& probe) const;

 private:
  std::int64_t baseline_ = -1;
  std::size_t baselineClients_ = 0;
};

}  // namespace bench
