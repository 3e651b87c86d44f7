#pragma once

#include <boost/json/object.hpp>
#include <cstddef>
#include <deque>
#include <string_view>
#include <vector>

#include "server/cluster/room_directory.h"

namespace server {

// The lobby announcements a node heard lately, so that a lobby list read off the server's loop can
// be brought up to the moment the loop takes it: the list reflects the announcements up to its
// number, and those heard after it, which the lobbies heard before the list arrived, are applied on
// top. Announcements are heard in the order they are numbered.
class LobbyLog {
 public:
  explicit LobbyLog(std::size_t capacity = 4096) : capacity_(capacity) {}

  // An announcement handed to the lobbies; the oldest is forgotten past the capacity.
  void heard(const LobbyAnnouncement& announcement);
  // The listing's rooms as lobby list entries, with every announcement of its version heard after it
  // applied: an entry changed in place, a new room last, a room removed.
  std::vector<boost::json::object> upToDate(std::string_view version, const DirectoryListing& listing) const;

 private:
  std::size_t capacity_;
  std::deque<LobbyAnnouncement> heard_;
};

}  // namespace server
