/*
 * Replays remembered announcements, oldest first, over a copy of a directory listing, so the last
 * word on a room wins.
 */
#include "server/cluster/lobby_log.h"

#include <algorithm>

namespace server {

void LobbyLog::heard(const LobbyAnnouncement& announcement) {
  heard_.push_back(announcement);
  // All versions share this capacity, so a busy one can push out another's announcements.
  if (heard_.size() > capacity_) heard_.pop_front();
}

std::vector<boost::json::object> LobbyLog::upToDate(std::string_view version, const DirectoryListing& listing) const {
  std::vector<DirectoryRoom> rooms = listing.rooms;
  for (const LobbyAnnouncement& a : heard_) {
    // For a listing with seq 7, announcement 7 is skipped as already reflected and 8 is applied.
    if (a.seq <= listing.seq || a.version != version) continue;
    auto same = std::find_if(rooms.begin(), rooms.end(), [&](const DirectoryRoom& r) { return r.name == a.room.name; });
    if (a.removed) {
      if (same != rooms.end()) rooms.erase(same);
    } else if (same != rooms.end()) {
      *same = a.room;
    } else {
      rooms.push_back(a.room);
    }
  }
  std::vector<boost::json::object> entries;
  entries.reserve(rooms.size());
  for (const DirectoryRoom& room : rooms) entries.push_back(room.summaryJson());
  return entries;
}

}  // namespace server
