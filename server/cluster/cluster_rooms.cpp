#include "server/cluster/cluster_rooms.h"

#include <exception>
#include <optional>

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

ClusterRooms::ClusterRooms(RoomDirectory& directory, RedisWriter& writer, RoomRelay& relay, ServerLog& log,
                           Post post)
    : directory_(directory),
      writer_(writer),
      relay_(relay),
      log_(log),
      post_(std::move(post)),
      guard_(log, "cluster: the room directory answers again") {}

// The job itself uses nothing of this object, which may be gone by the time it runs (the writer runs
// what is queued while the node stops); the answer comes back on the loop, which stops first. No
// exception may leave the job: it would end the writer's thread.
template <class Answer>
void ClusterRooms::ask(std::string what, Answer fallback, std::function<Answer(RoomDirectory&)> question,
                       std::function<void(const Answer&)> done) {
  writer_.call([this, post = post_, options = directory_.options(), what = std::move(what),
                fallback = std::move(fallback), question = std::move(question),
                done = std::move(done)](RedisConnection& redis) mutable {
    RoomDirectory directory(redis, options);
    std::optional<std::string> failure;
    Answer answer = fallback;
    try {
      answer = question(directory);
    } catch (const std::exception& error) {  // RedisError, or a reply of a shape no script gives
      failure = error.what();
    }
    post([this, what = std::move(what), failure = std::move(failure), answer = std::move(answer),
          done = std::move(done)] {
      guard_.note(what, failure ? &*failure : nullptr);
      done(answer);
    });
  });
}

void ClusterRooms::heardLobby(std::string_view payload) {
  if (rooms_ == nullptr) return;
  const auto announced = LobbyAnnouncement::parse(payload);
  if (!announced) return;
  lobbyLog_.heard(*announced);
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
void ClusterRooms::listRoom(std::string_view version, const Room& room, ListingAnswer done) {
  ask<bool>(
      "listing a room", true,
      [version = std::string(version), room = directoryRoom(room)](RoomDirectory& directory) {
        return directory.create(version, room);
      },
      std::move(done));
}

void ClusterRooms::updateRoom(std::string_view version, const Room& room) {
  writer_.run(directory_.updateCommand(version, directoryRoom(room)));
}

void ClusterRooms::releaseSeat(std::string_view version, std::string_view name) {
  writer_.run(directory_.releaseCommand(version, name));
}

void ClusterRooms::unlistRoom(std::string_view version, std::string_view name) {
  writer_.run(directory_.removeCommand(version, name));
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

// Unreachable is no outcome of the directory's: it stands for a claim Redis could not be asked.
void ClusterRooms::claimSeat(std::string_view version, std::string_view name, SeatAnswer done) {
  ask<std::optional<SeatClaim>>(
      "claiming a seat", std::nullopt,
      [version = std::string(version), name = std::string(name)](RoomDirectory& directory) {
        return std::optional<SeatClaim>(directory.claim(version, name));
      },
      [this, done = std::move(done)](const std::optional<SeatClaim>& claim) {
        done(claim ? seatOf(*claim) : SharedSeat{SharedSeat::Outcome::Unreachable, {}, {}, false, 0});
      });
}

void ClusterRooms::claimRandomSeat(std::string_view version, const json::object& expected, int maxPlayers,
                                   SeatAnswer done) {
  ask<std::optional<SeatClaim>>(
      "claiming a seat", std::nullopt,
      [version = std::string(version), expected = json::object(expected, {}), maxPlayers](RoomDirectory& directory) {
        return std::optional<SeatClaim>(directory.claimRandom(version, expected, maxPlayers));
      },
      [this, done = std::move(done)](const std::optional<SeatClaim>& claim) {
        done(claim ? seatOf(*claim) : SharedSeat{SharedSeat::Outcome::Unreachable, {}, {}, false, 0});
      });
}

// The list reaches the loop in no order with the announcements the subscription heard meanwhile:
// those it does not reflect yet are applied to it, so that the joiner misses none.
void ClusterRooms::listedRooms(std::string_view version, LobbyAnswer done) {
  ask<std::optional<DirectoryListing>>(
      "listing the lobby", std::nullopt,
      [version = std::string(version)](RoomDirectory& directory) {
        return std::optional<DirectoryListing>(directory.listing(version));
      },
      [this, version = std::string(version), done = std::move(done)](const std::optional<DirectoryListing>& listing) {
        done(listing ? lobbyLog_.upToDate(version, *listing) : std::vector<json::object>{});
      });
}

std::uint64_t ClusterRooms::openRelay(std::string_view node, const RelayOpening& opening,
                                      const protocol::Request& entering, Peer& player) {
  return relay_.open(node, opening, entering, player);
}

void ClusterRooms::relay(std::uint64_t link, const protocol::Request& request) { relay_.relay(link, request); }

void ClusterRooms::closeRelay(std::uint64_t link) { relay_.close(link); }

}  // namespace server
