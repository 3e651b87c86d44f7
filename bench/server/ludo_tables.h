#pragma once

#include <cstddef>

namespace bench {

// The S2 mix of tables: every fourth table is one of two players, the others of four.
inline int seatsOf(std::size_t index) { return index % 4 == 3 ? 2 : 4; }
inline std::size_t clientsOf(std::size_t rooms) { return 4 * rooms - 2 * (rooms / 4); }

// The most tables whose players fit in maxClients.
inline std::size_t roomsWithin(std::size_t maxClients) {
  std::size_t rooms = maxClients / 4;
  while (clientsOf(rooms + 1) <= maxClients) ++rooms;
  return rooms;
}

}  // namespace bench
