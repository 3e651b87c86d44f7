#include "server/cluster/cluster_rooms.h"

#include "server/rooms/room.h"
#include "server/rooms/rooms_core.h"

namespace server {

namespace json = boost::json;

namespace {

DirectoryRoom directoryRoom(const Room& room) {
  DirectoryRoom out;
  out.name = room.name();
  out.players = static_cast<int>(room.members().size());
  out.maxPlayers = room.maxPlayers();
  out.capacity = room.capacity();
  out.isOpen = room.isOpen();
  out.isVisible = room.isVisible();
  out.props = room.props();
  out.lobbyProps = room.lobbyProps();
  return out;
}

}  // namespace

ClusterRooms::ClusterRooms(RoomDirectory& directory, RedisWriter& writer, RoomRelay& relay, ServerLog& log)
    : directory_(directory),
      writer_(writer),
      relay_(relay),
      log_(log),
      guard_(log, "cluster: the room directory answers again") {}

void ClusterRooms::heardLobby(std::string_view payload) {
  if (rooms_ == nullptr) return;
  const auto announced = LobbyAnnouncement::parse(payload);
  if (!announced) return;
  if (announced->removed) return rooms_->roomUnlisted(announced->version, announced->room.name);
  rooms_->roomListed(announced->version, announced->room.summaryJson());
}

// A room whose name another node took meanwhile stays in play here, unlisted, as one this node could
// not list when it was made.
void ClusterRooms::listAgain() {
  if (rooms_ == nullptr) return;
  std::vector<std::pair<std::string, DirectoryRoom>> rooms;
  rooms_->eachRoom([&](std::string_view version, const Room& room) { rooms.emplace_back(version, directoryRoom(room)); });
  const std::vector<std::string> refused = directory_.listAgain(rooms);
  log_.warn("cluster: this node's heartbeat was gone from Redis; its " + std::to_string(rooms.size()) +
            " rooms are listed again" +
            (refused.empty() ? std::string() : ", but for " + std::to_string(refused.size()) + " whose names were taken"));
}

// A room this node cannot list is still served here, as on one node: only a name held by a live
// node refuses the creation.
bool ClusterRooms::listRoom(std::string_view version, const Room& room) {
  bool listed = true;
  guard_.run("listing a room", [&] { listed = directory_.create(version, directoryRoom(room)); });
  return listed;
}

void ClusterRooms::updateRoom(std::string_view version, const Room& room) {
  writer_.run(directory_.updateCommand(version, directoryRoom(room)));
}

void ClusterRooms::releaseSeat(std::string_view version, std::string_view name) {
  guard_.run("releasing a seat", [&] { directory_.release(version, name); });
}

void ClusterRooms::unlistRoom(std::string_view version, std::string_view name) {
  guard_.run("removing a room", [&] { directory_.remove(version, name); });
}

SharedSeat ClusterRooms::seatOf(const SeatClaim& claim) const {
  SharedSeat seat;
  seat.name = claim.name;
  seat.node = claim.node;
  seat.here = claim.node == directory_.nodeId();
  seat.lease = claim.lease;
  switch (claim.outcome) {
    case SeatClaim::Outcome::Claimed: seat.outcome = SharedSeat::Outcome::Claimed; break;
    case SeatClaim::Outcome::NotFound: seat.outcome = SharedSeat::Outcome::NotFound; break;
    case SeatClaim::Outcome::Closed: seat.outcome = SharedSeat::Outcome::Closed; break;
    case SeatClaim::Outcome::Full: seat.outcome = SharedSeat::Outcome::Full; break;
  }
  return seat;
}

SharedSeat ClusterRooms::claimSeat(std::string_view version, std::string_view name) {
  SharedSeat seat{SharedSeat::Outcome::Unreachable, {}, {}, false};
  guard_.run("claiming a seat", [&] { seat = seatOf(directory_.claim(version, name)); });
  return seat;
}

SharedSeat ClusterRooms::claimRandomSeat(std::string_view version, const json::object& expected, int maxPlayers) {
  SharedSeat seat{SharedSeat::Outcome::Unreachable, {}, {}, false};
  guard_.run("claiming a seat", [&] { seat = seatOf(directory_.claimRandom(version, expected, maxPlayers)); });
  return seat;
}

std::vector<json::object> ClusterRooms::listedRooms(std::string_view version) {
  std::vector<json::object> entries;
  guard_.run("listing the lobby", [&] {
    for (const DirectoryRoom& room : directory_.listed(version)) entries.push_back(room.summaryJson());
  });
  return entries;
}

std::uint64_t ClusterRooms::openRelay(std::string_view node, const RelayOpening& opening,
                                      const protocol::Request& entering, Peer& player) {
  return relay_.open(node, opening, entering, player);
}

void ClusterRooms::relay(std::uint64_t link, const protocol::Request& request) { relay_.relay(link, request); }

void ClusterRooms::closeRelay(std::uint64_t link) { relay_.close(link); }

}  // namespace server
