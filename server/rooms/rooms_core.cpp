#include "server/rooms/rooms_core.h"

#include <algorithm>
#include <array>
#include <boost/json/value.hpp>
#include <cmath>
#include <cstdio>

#include "protocol/handler_table.h"
#include "protocol/operations.h"
#include "server/custom_auth_check.h"
#include "server/request_gate.h"

namespace server {
namespace json = boost::json;
using protocol::ErrorCode;
using protocol::RoomsPush;

const std::array<RoomsCore::Handler, protocol::kRoomsOps> RoomsCore::kHandlers =
    protocol::bindHandlers<protocol::RoomsOp, Handler>({
        {protocol::RoomsOp::Authenticate, &RoomsCore::authenticate},
        {protocol::RoomsOp::JoinLobby, &RoomsCore::joinLobby},
        {protocol::RoomsOp::LeaveLobby, &RoomsCore::leaveLobby},
        {protocol::RoomsOp::JoinRandomRoom, &RoomsCore::joinRandomRoom},
        {protocol::RoomsOp::CreateRoom, &RoomsCore::createRoom},
        {protocol::RoomsOp::JoinRoom, &RoomsCore::joinRoom},
        {protocol::RoomsOp::LeaveRoom, &RoomsCore::leaveRoom},
        {protocol::RoomsOp::SetRoomFlags, &RoomsCore::setRoomFlags},
        {protocol::RoomsOp::SetRoomProperties, &RoomsCore::setRoomProperties},
        {protocol::RoomsOp::RaiseEvent, &RoomsCore::raiseEvent},
        {protocol::RoomsOp::SetBackgroundTimeout, &RoomsCore::setBackgroundTimeout},
        {protocol::RoomsOp::SetBackground, &RoomsCore::setBackground},
    });

RoomsCore::RoomsCore(TimerQueue& timers, const BackendPort& backend, ServerLog& log, Options options)
    : CoreDispatch(protocol::Service::Rooms, kHandlers, log, "rooms"),
      timers_(timers),
      backend_(backend),
      log_(log),
      options_(std::move(options)),
      random_(options_.seed) {}

RoomsCore::~RoomsCore() {
  for (auto& [slot, client] : connections()) timers_.cancel(client->backgroundTimer);
}

void RoomsCore::eachRoom(const std::function<void(std::string_view version, const Room& room)>& visit) const {
  for (const auto& [version, space] : spaces_) {
    for (const auto& [age, room] : space->rooms()) visit(version, *room);
  }
}

std::size_t RoomsCore::roomCount() const {
  std::size_t n = 0;
  for (const auto& [version, space] : spaces_) n += space->rooms().size();
  return n;
}

std::size_t RoomsCore::playersInRooms() const {
  std::size_t n = 0;
  for (const auto& [slot, client] : connections()) n += client->room != nullptr ? 1 : 0;
  return n;
}

// ---- connections

ClientSlot& RoomsCore::attach(Peer& peer) {
  return adopt(std::make_unique<RoomConnection>(peer, nextSerial(), options_.backgroundTimeout));
}

void RoomsCore::detach(ClientSlot& slot) {
  RoomConnection* found = find(slot);
  if (found == nullptr) return;
  RoomConnection& c = *found;
  if (!c.closing) {
    c.closing = true;
    if (c.room != nullptr) exitRoom(c);
    if (c.space != nullptr) c.space->lobby().leave(c);
  }
  timers_.cancel(c.backgroundTimer);
  if (c.waiting) held_.erase(&c);
  if (c.link != 0) leaveRemote(c);
  if (c.space != nullptr && --c.space->clients == 0 && c.space->rooms().empty()) {
    auto space = std::find_if(spaces_.begin(), spaces_.end(),
                              [&](const auto& kv) { return kv.second.get() == c.space; });
    spaces_.erase(space);
  }
  remove(c);
}

// ---- handlers

// The token must be the backend's room-service token for this user id, and the "username" parameter
// must name the same user; the game version picks the space of rooms the client will see.
void RoomsCore::authenticate(RoomConnection& c, const Request& r) {
  const json::object& b = r.body;
  if (!c.userId.empty())
    return fail(c, r, ErrorCode::AlreadyAuthenticated, "this connection is authenticated");
  if (auto refusal = checkCustomAuth(b, options_.appId, backend_))
    return fail(c, r, refusal->code, refusal->message);
  const std::string_view userId = bodyText(b, "userId");
  if (b.contains("nickname") && !Room::printableName(bodyText(b, "nickname")))
    return fail(c, r, ErrorCode::BadBody, "field \"nickname\" must not contain control characters");
  c.userId = userId;
  c.nickname = b.contains("nickname") ? std::string(bodyText(b, "nickname")) : c.userId;
  c.space = &space(bodyText(b, "gameVersion"));
  ++c.space->clients;
  sendOk(*c.peer, r, {{"userId", c.userId}, {"nickname", c.nickname}});
  c.peer->send(pushFrame(RoomsPush::ConnectedToMaster));
}

void RoomsCore::joinLobby(RoomConnection& c, const Request& r) {
  if (c.inRoom()) return fail(c, r, ErrorCode::AlreadyInRoom, "leave the room before joining the lobby");
  if (c.inLobby) return sendOk(*c.peer, r);
  sendOk(*c.peer, r);
  if (options_.shared == nullptr) return c.space->lobby().join(c, c.space->listed());
  options_.shared->listedRooms(
      c.space->version(),
      whenAnswered<std::vector<json::object>>(
          c, r,
          [](RoomConnection& c, const Request&, const std::vector<json::object>& entries) {
            c.space->lobby().join(c, entries);
          },
          [](const std::string&, const std::vector<json::object>&) {}));
}

void RoomsCore::leaveLobby(RoomConnection& c, const Request& r) {
  if (!c.inLobby) return fail(c, r, ErrorCode::NotInLobby, "not in the lobby");
  sendOk(*c.peer, r);
  c.space->lobby().leave(c);
}

void RoomsCore::joinRandomRoom(RoomConnection& c, const Request& r) {
  if (c.inRoom()) return fail(c, r, ErrorCode::AlreadyInRoom, "leave the current room first");
  if (!c.claimed.empty()) return enterClaimed(c, r);
  if (options_.shared == nullptr) return joinRandomHere(c, r);
  options_.shared->claimRandomSeat(
      c.space->version(), bodyObject(r.body, "expected"), static_cast<int>(bodyInt(r.body, "maxPlayers", 0)),
      whenAnswered<SharedSeat>(
          c, r, [this](RoomConnection& c, const Request& r, const SharedSeat& seat) { randomSeatAnswered(c, r, seat); },
          [this](const std::string& version, const SharedSeat& seat) { seatUnwanted(version, seat); }));
}

void RoomsCore::randomSeatAnswered(RoomConnection& c, const Request& r, const SharedSeat& seat) {
  if (seat.outcome == SharedSeat::Outcome::Claimed) return enterSeat(c, seat, r);
  if (seat.outcome != SharedSeat::Outcome::Unreachable) return fail(c, r, ErrorCode::NoMatchFound, "No match found");
  joinRandomHere(c, r);
}

void RoomsCore::joinRandomHere(RoomConnection& c, const Request& r) {
  Room* room = c.space->findRandom(bodyObject(r.body, "expected"), static_cast<int>(bodyInt(r.body, "maxPlayers", 0)));
  if (room == nullptr) return fail(c, r, ErrorCode::NoMatchFound, "No match found");
  enter(c, *room, r);
}

// Properties with a null value are not stored; lobby-visible keys are kept once each, in order.
void RoomsCore::createRoom(RoomConnection& c, const Request& r) {
  const json::object& b = r.body;
  if (c.inRoom()) return fail(c, r, ErrorCode::AlreadyInRoom, "leave the current room first");
  std::string name(bodyText(b, "name"));
  if (!Room::printableName(name))
    return fail(c, r, ErrorCode::BadBody, "field \"name\" must not contain control characters");
  if (!name.empty() && c.space->find(name) != nullptr) {
    return fail(c, r, ErrorCode::RoomNameTaken, "A room with this name already exists");
  }
  Room::Options options;
  options.maxPlayers = static_cast<int>(bodyInt(b, "maxPlayers", 0));
  options.isOpen = bodyBool(b, "isOpen").value_or(true);
  options.isVisible = bodyBool(b, "isVisible").value_or(true);
  for (const auto& kv : bodyObject(b, "props")) {
    if (!kv.value().is_null()) options.props[kv.key()] = kv.value();
  }
  if (protocol::propertyBytes(options.props) > protocol::kMaxRoomPropertyBytes) {
    return fail(c, r, ErrorCode::LimitExceeded, "room properties exceed their limit");
  }
  if (const json::value* keys = b.if_contains("lobbyProps")) {
    for (const json::value& key : keys->get_array()) {
      const std::string k(key.get_string());
      if (std::find(options.lobbyKeys.begin(), options.lobbyKeys.end(), k) == options.lobbyKeys.end()) {
        options.lobbyKeys.push_back(k);
      }
    }
  }
  if (name.empty()) name = freshRoomName(*c.space);
  if (options_.shared == nullptr) return open(c, r, std::move(name), std::move(options));
  // Made here once listed, so that no claim for it arrives before its creator is in it; a name
  // taken here meanwhile (while the directory could not be reached) is taken all the same.
  options_.shared->listRoom(
      c.space->version(), Room(name, 0, options),
      whenAnswered<bool>(
          c, r,
          [this, name, options](RoomConnection& c, const Request& r, const bool& listed) {
            if (!listed || c.space->find(name) != nullptr) {
              return fail(c, r, ErrorCode::RoomNameTaken, "A room with this name already exists");
            }
            open(c, r, name, options);
          },
          [this, name](const std::string& version, const bool& listed) {
            if (listed) options_.shared->unlistRoom(version, name);
          }));
}

void RoomsCore::open(RoomConnection& c, const Request& r, std::string name, Room::Options options) {
  Room& room = c.space->create(std::move(name), std::move(options));
  log_.info("rooms: " + who(c) + " created room " + room.name());
  enter(c, room, r);
}

void RoomsCore::joinRoom(RoomConnection& c, const Request& r) {
  if (c.inRoom()) return fail(c, r, ErrorCode::AlreadyInRoom, "leave the current room first");
  if (!c.claimed.empty()) return enterClaimed(c, r);
  if (options_.shared == nullptr) return joinHere(c, r);
  options_.shared->claimSeat(
      c.space->version(), bodyText(r.body, "name"),
      whenAnswered<SharedSeat>(
          c, r, [this](RoomConnection& c, const Request& r, const SharedSeat& seat) { seatAnswered(c, r, seat); },
          [this](const std::string& version, const SharedSeat& seat) { seatUnwanted(version, seat); }));
}

void RoomsCore::seatAnswered(RoomConnection& c, const Request& r, const SharedSeat& seat) {
  switch (seat.outcome) {
    case SharedSeat::Outcome::Claimed: return enterSeat(c, seat, r);
    case SharedSeat::Outcome::NotFound: return fail(c, r, ErrorCode::RoomNotFound, "Game does not exist");
    case SharedSeat::Outcome::Closed: return fail(c, r, ErrorCode::RoomClosed, "Game closed");
    case SharedSeat::Outcome::Full: return fail(c, r, ErrorCode::RoomFull, "Game full");
    case SharedSeat::Outcome::Unreachable: return joinHere(c, r);
  }
}

void RoomsCore::joinHere(RoomConnection& c, const Request& r) {
  const std::string_view name = bodyText(r.body, "name");
  Room* room = c.space->find(name);
  if (room == nullptr) return fail(c, r, ErrorCode::RoomNotFound, "Game does not exist");
  if (!room->isOpen()) return fail(c, r, ErrorCode::RoomClosed, "Game closed");
  if (room->isFull()) return fail(c, r, ErrorCode::RoomFull, "Game full");
  enter(c, *room, r);
}

// "inactive" is accepted for the client's sake; players are not kept for a rejoin, so an inactive
// leave is a leave.
void RoomsCore::leaveRoom(RoomConnection& c, const Request& r) {
  if (!c.inRoom()) return fail(c, r, ErrorCode::NotInRoom, "not in a room");
  if (c.room != nullptr) {
    exitRoom(c);
  } else {
    leaveRemote(c);
  }
  sendOk(*c.peer, r);
  c.peer->send(pushFrame(RoomsPush::ConnectedToMaster));
}

void RoomsCore::setRoomFlags(RoomConnection& c, const Request& r) {
  if (c.link != 0) return options_.shared->relay(c.link, r);
  if (c.stranded) return answerStranded(c, r);
  if (c.room == nullptr) return fail(c, r, ErrorCode::NotInRoom, "not in a room");
  Room& room = *c.room;
  const bool changed = room.setFlags(bodyBool(r.body, "isOpen"), bodyBool(r.body, "isVisible"));
  sendOk(*c.peer, r);
  if (!changed) return;
  sendToOthers(
      room, &c,
      pushFrame(RoomsPush::RoomFlagsChanged, {{"isOpen", room.isOpen()}, {"isVisible", room.isVisible()}}));
  if (options_.shared != nullptr) options_.shared->updateRoom(c.space->version(), room);
  listingChanged(*c.space, room);
}

// Every player, the setter included, hears of the change.
void RoomsCore::setRoomProperties(RoomConnection& c, const Request& r) {
  if (c.link != 0) return options_.shared->relay(c.link, r);
  if (c.stranded) return answerStranded(c, r);
  if (c.room == nullptr) return fail(c, r, ErrorCode::NotInRoom, "not in a room");
  Room& room = *c.room;
  const json::object& changes = bodyObject(r.body, "props");
  auto merged = room.mergeProps(changes);
  if (!merged) return fail(c, r, merged.error().code, merged.error().message);
  sendOk(*c.peer, r);
  sendToOthers(room, nullptr,
               pushFrame(RoomsPush::RoomPropertiesChanged, {{"props", json::object(changes, {})}}));
  // Every property takes part in matching, so the directory hears of every change.
  if (options_.shared != nullptr) options_.shared->updateRoom(c.space->version(), room);
  if (merged.value()) listingChanged(*c.space, room);
}

// The sender's actor number is the server's to set; the sender never hears its own event.
void RoomsCore::raiseEvent(RoomConnection& c, const Request& r) {
  if (c.link != 0) return options_.shared->relay(c.link, r);
  if (c.stranded) return answerStranded(c, r);
  if (c.room == nullptr) return fail(c, r, ErrorCode::NotInRoom, "join a room before raising events");
  sendOk(*c.peer, r);
  sendToOthers(*c.room, &c,
               eventPushFrame(bodyInt(r.body, "code", 0), c.actor, r.body.if_contains("content")));
  ++eventsRelayed_;
}

void RoomsCore::setBackgroundTimeout(RoomConnection& c, const Request& r) {
  const double seconds = bodyNumber(r.body, "seconds", 0.0);
  c.backgroundTimeout =
      std::chrono::duration_cast<TimerQueue::Duration>(std::chrono::duration<double>(seconds));
  if (c.background) armBackgroundTimer(c);
  sendOk(*c.peer, r);
}

// A client in the background keeps its connection for its timeout, then is dropped as if it had
// disconnected; coming back to the foreground in time keeps it.
void RoomsCore::setBackground(RoomConnection& c, const Request& r) {
  const bool background = bodyBool(r.body, "background").value_or(false);
  sendOk(*c.peer, r);
  if (background == c.background) return;
  c.background = background;
  if (background) {
    c.backgroundSince = timers_.now();
    armBackgroundTimer(c);
  } else {
    timers_.cancel(c.backgroundTimer);
    c.backgroundTimer = 0;
  }
}

// ---- waiting for the shared rooms

// The request is copied out of the frame's buffer; the connection is found again by its slot and
// serial, since another may have taken its place.
template <class Answer>
std::function<void(const Answer&)> RoomsCore::whenAnswered(
    RoomConnection& c, const Request& r, std::function<void(RoomConnection&, const Request&, const Answer&)> step,
    std::function<void(const std::string& version, const Answer&)> gone) {
  c.waiting = true;
  held_[&c];
  auto request = std::make_shared<const Request>(Request{r.op, r.id, json::object(r.body, {}), {}});
  return [this, slot = static_cast<const ClientSlot*>(&c), serial = c.serial, version = c.space->version(),
          request = std::move(request), step = std::move(step), gone = std::move(gone)](const Answer& answer) {
    RoomConnection* found = find(*slot);
    if (found == nullptr || found->serial != serial || found->closing) return gone(version, answer);
    step(*found, *request, answer);
    runHeld(*found);
  };
}

// A client that keeps sending while it waits is one that would flood any node: it is dropped.
bool RoomsCore::heldBack(RoomConnection& c, std::string_view frame) {
  if (!c.waiting) return false;
  std::vector<std::string>& held = held_[&c];
  if (held.size() >= kMaxHeldFrames) {
    drop(c, "too many requests while one waits for its answer");
    return true;
  }
  held.emplace_back(frame);
  return true;
}

// A held frame may start another wait: the frames after it wait on.
void RoomsCore::runHeld(RoomConnection& c) {
  auto it = held_.find(&c);
  std::vector<std::string> frames = std::move(it->second);
  held_.erase(it);
  c.waiting = false;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (c.waiting) {
      std::vector<std::string>& rest = held_[&c];
      rest.insert(rest.begin(), std::make_move_iterator(frames.begin() + static_cast<std::ptrdiff_t>(i)),
                  std::make_move_iterator(frames.end()));
      return;
    }
    receive(c, frames[i]);
  }
}

// A seat claimed here for a client that left meanwhile is given back; one in another node's room
// is given back by its lease.
void RoomsCore::seatUnwanted(const std::string& version, const SharedSeat& seat) {
  if (seat.outcome == SharedSeat::Outcome::Claimed && seat.here) options_.shared->releaseSeat(version, seat.name);
}

// ---- shared steps

// A relayed player's seat was claimed by the node it came through; it enters that room whatever it
// asked for, or hears the refusal its request would have had if the room went in between. A relay
// that did not enter has nothing more to do here and is closed.
void RoomsCore::enterClaimed(RoomConnection& c, const Request& r) {
  Room* room = c.space->find(c.claimed);
  c.claimed.clear();
  if (room != nullptr) {
    if (admits(c, *room, r)) enter(c, *room, r);
  } else if (r.op == "JoinRandomRoom") {
    fail(c, r, ErrorCode::NoMatchFound, "No match found");
  } else {
    fail(c, r, ErrorCode::RoomNotFound, "Game does not exist");
  }
  if (c.room == nullptr) c.peer->close("the relayed player entered no room");
}

// A claimed seat in a room of this node is entered here; one of another node is reached by relay.
void RoomsCore::enterSeat(RoomConnection& c, const SharedSeat& seat, const Request& r) {
  if (!seat.here) {
    c.link = options_.shared->openRelay(seat.node, {c.space->version(), seat.name, c.userId, c.nickname, seat.lease},
                                        r, *c.peer);
    links_.emplace(c.link, &c);
    log_.info("rooms: " + who(c) + " joins room " + seat.name + " on node " + seat.node);
    return;
  }
  Room* room = c.space->find(seat.name);
  if (room != nullptr) {
    if (admits(c, *room, r)) enter(c, *room, r);
    return;
  }
  // The directory's entry outlived the room here: nobody can ever enter it.
  options_.shared->unlistRoom(c.space->version(), seat.name);
  if (r.op == "JoinRandomRoom") return fail(c, r, ErrorCode::NoMatchFound, "No match found");
  fail(c, r, ErrorCode::RoomNotFound, "Game does not exist");
}

// The room's node has the last word on a claimed seat: a claim that overtook the room's closing (or,
// for a random join, its hiding), whose directory update is not waited for, is refused here as one
// node would refuse it, and the seat given back.
bool RoomsCore::admits(RoomConnection& c, Room& room, const Request& r) {
  const bool random = r.op == "JoinRandomRoom";
  if (room.isOpen() && (!random || room.isVisible())) return true;
  options_.shared->releaseSeat(c.space->version(), room.name());
  if (random) {
    fail(c, r, ErrorCode::NoMatchFound, "No match found");
  } else {
    fail(c, r, ErrorCode::RoomClosed, "Game closed");
  }
  return false;
}

// Entering a room leaves the lobby first; the joiner's answer carries the room and its players, the
// others hear of the newcomer.
void RoomsCore::enter(RoomConnection& c, Room& room, const Request& r) {
  if (room.hasUser(c.userId)) {
    if (options_.shared != nullptr) options_.shared->releaseSeat(c.space->version(), room.name());
    return fail(c, r, ErrorCode::AlreadyInRoom, "this user is in the room already, on another connection");
  }
  // The directory's count holds a room to its maximum; this holds it there too when the count fell
  // behind (players entered while Redis could not be reached), and the seat claimed stays counted,
  // which brings the count back to the truth.
  if (room.isFull()) return fail(c, r, ErrorCode::RoomFull, "Game full");
  c.space->lobby().leave(c);
  c.actor = room.add(c);
  c.room = &room;
  sendOk(*c.peer, r,
         {{"room", room.fullJson()},
          {"actor", c.actor},
          {"master", room.masterActor()},
          {"players", room.playersJson()}});
  sendToOthers(
      room, &c,
      pushFrame(
          RoomsPush::PlayerEntered,
          {{"player", json::object{{"actor", c.actor}, {"userId", c.userId}, {"nickname", c.nickname}}}}));
  listingChanged(*c.space, room);
}

// The last player out deletes the room; otherwise the others hear of the leave and, when the master
// client left, of the new master (the earliest remaining player).
void RoomsCore::exitRoom(RoomConnection& c) {
  Room& room = *c.room;
  const int actor = c.actor;
  const bool wasMaster = room.remove(c);
  c.room = nullptr;
  c.actor = 0;
  if (room.isEmpty()) {
    if (options_.shared != nullptr) options_.shared->unlistRoom(c.space->version(), room.name());
    c.space->remove(room);
    return;
  }
  if (options_.shared != nullptr) options_.shared->releaseSeat(c.space->version(), room.name());
  sendToOthers(room, nullptr, pushFrame(RoomsPush::PlayerLeft, {{"actor", actor}, {"userId", c.userId}}));
  if (wasMaster)
    sendToOthers(room, nullptr, pushFrame(RoomsPush::MasterClientSwitched, {{"actor", room.masterActor()}}));
  listingChanged(*c.space, room);
}

// The room's node hears the leave as a disconnect and tells the others; the client is answered here.
void RoomsCore::leaveRemote(RoomConnection& c) {
  if (c.link != 0) {
    options_.shared->closeRelay(c.link);
    links_.erase(c.link);
  }
  c.link = 0;
  c.stranded = false;
}

// Alone in a room whose node is gone, nobody hears the client's changes and events; the setter of
// properties hears them as it would in any room.
void RoomsCore::answerStranded(RoomConnection& c, const Request& r) {
  sendOk(*c.peer, r);
  if (r.op == "SetRoomProperties") {
    c.peer->send(pushFrame(RoomsPush::RoomPropertiesChanged, {{"props", json::object(bodyObject(r.body, "props"), {})}}));
  }
}

// Among several nodes the directory tells every lobby, this node's too.
void RoomsCore::listingChanged(RoomSpace& space, Room& room) {
  if (options_.shared == nullptr) space.lobby().roomChanged(room);
}

void RoomsCore::drop(RoomConnection& c, std::string_view reason) {
  log_.info("rooms: " + who(c) + " dropped: " + std::string(reason));
  c.closing = true;
  if (c.room != nullptr) exitRoom(c);
  if (c.link != 0) leaveRemote(c);
  if (c.space != nullptr) c.space->lobby().leave(c);
  c.peer->close(reason);
}

void RoomsCore::armBackgroundTimer(RoomConnection& c) {
  timers_.cancel(c.backgroundTimer);
  const TimerQueue::Duration left = c.backgroundSince + c.backgroundTimeout - timers_.now();
  RoomConnection* client = &c;
  c.backgroundTimer = timers_.schedule(left, [this, client] {
    client->backgroundTimer = 0;
    drop(*client, "background timeout");
  });
}

void RoomsCore::sendToOthers(const Room& room, const RoomConnection* except, const Frame& frame) {
  for (const Room::Member& m : room.members()) {
    if (m.client != except) m.client->peer->send(frame);
  }
}

RoomSpace& RoomsCore::space(std::string_view version) {
  auto& space = spaces_[std::string(version)];
  if (!space) space = std::make_unique<RoomSpace>(std::string(version));
  return *space;
}

// ---- from the other nodes

void RoomsCore::roomListed(std::string_view version, const json::object& entry) {
  auto it = spaces_.find(std::string(version));
  if (it != spaces_.end()) it->second->lobby().announce(json::array{entry}, {});
}

void RoomsCore::roomUnlisted(std::string_view version, std::string_view name) {
  auto it = spaces_.find(std::string(version));
  if (it != spaces_.end()) it->second->lobby().announce({}, json::array{json::value(name)});
}

ClientSlot& RoomsCore::attachRelayed(Peer& peer, const RelayOpening& opening) {
  RoomConnection& c = adopt(std::make_unique<RoomConnection>(peer, nextSerial(), options_.backgroundTimeout));
  c.userId = opening.userId;
  c.nickname = opening.nickname;
  c.claimed = opening.room;
  c.space = &space(opening.version);
  ++c.space->clients;
  return c;
}

void RoomsCore::relayEntered(std::uint64_t link) {
  auto it = links_.find(link);
  if (it != links_.end()) it->second->space->lobby().leave(*it->second);
}

void RoomsCore::relayEnded(std::uint64_t link, bool stranded) {
  auto it = links_.find(link);
  if (it == links_.end()) return;
  RoomConnection& c = *it->second;
  links_.erase(it);
  c.link = 0;
  c.stranded = stranded;
}

std::string RoomsCore::freshRoomName(RoomSpace& space) {
  while (true) {
    char name[33];
    std::snprintf(name, sizeof name, "%016llx%016llx", static_cast<unsigned long long>(random_()),
                  static_cast<unsigned long long>(random_()));
    if (space.find(name) == nullptr) return name;
  }
}

}  // namespace server
