/*
 * Turns room calls into requests on one channel and turns the channel's pushes into changes of
 * local state and listener calls. A call goes through request(), send() or enter(), and its reply
 * lambda updates the state before the caller's callback runs. A push goes through onPush(), which
 * picks a handler from kPushHandlers. Both paths share room_, actor_, roomList_ and the two flags
 * connected_ and inLobby_, and resetState() clears all of these together. The Authenticate reply
 * has to succeed before connected_ is set, and the handlers for room pushes rely on onPush()
 * having checked room_.
 */
#include "services/room_client.h"

#include <algorithm>

#include "engine/device.h"
#include "engine/log.h"
#include "protocol/handler_table.h"
#include "services/room_codec.h"

namespace services {
namespace json = boost::json;
using protocol::RoomsOp;
using protocol::RoomsPush;

namespace {

// The answer of a call that tells only whether it was done.
RequestChannel::ReplyHandler doneOrFailed(DoneCallback ok, ErrorCallback err) {
  // Either callback may be empty: a failure without err, or a success without ok, ends here
  // silently.
  return [ok = std::move(ok), err = std::move(err)](const protocol::Reply& r) {
    if (!r.ok) {
      if (err) err(serviceError(r));
    } else if (ok) {
      ok();
    }
  };
}

}  // namespace

// onPush() uses the push id as the index into this table, so a new RoomsPush value needs a row
// here to reach its handler.
const std::array<RoomClient::PushHandler, protocol::kRoomsPushes> RoomClient::kPushHandlers =
    protocol::bindHandlers<RoomsPush, PushHandler>({
        {RoomsPush::ConnectedToMaster, &RoomClient::onConnectedToMaster},
        {RoomsPush::JoinedLobby, &RoomClient::onJoinedLobby},
        {RoomsPush::LeftLobby, &RoomClient::onLeftLobby},
        {RoomsPush::RoomListChanged, &RoomClient::onListChanged},
        {RoomsPush::PlayerEntered, &RoomClient::onPlayerEntered},
        {RoomsPush::PlayerLeft, &RoomClient::onPlayerLeft},
        {RoomsPush::MasterClientSwitched, &RoomClient::onMasterClientSwitched},
        {RoomsPush::RoomPropertiesChanged, &RoomClient::onRoomPropertiesChanged},
        {RoomsPush::RoomFlagsChanged, &RoomClient::onRoomFlagsChanged},
        {RoomsPush::Event, &RoomClient::onEvent},
    });

// Both channel callbacks capture this, so the client has to stay at one address for as long as the
// channel can call them.
RoomClient::RoomClient(engine::Device& device, Transport& transport, RoomSettings settings)
    : device_(device),
      channel_(device, transport, protocol::Service::Rooms,
               {[this](const protocol::PushSpec& spec, const RequestChannel::PushBody& body) {
                  onPush(spec, body);
                },
                [this](const std::string& reason) { onClosed(reason); }}),
      settings_(std::move(settings)) {}

// ---- connection

// A connect while connected starts over: the old connection's pending calls fail first. The token
// is a secret from here on, so no log line shows it.
void RoomClient::connect(const CustomAuth& auth, const std::string& gameVersion, const std::string& nickname,
                         DoneCallback ok, ErrorCallback err) {
  // Tests the channel and not connected_, so a second connect() made while the first still waits
  // for its Authenticate reply also starts over.
  if (channel_.isOpen()) {
    channel_.close();
    resetState();
  }
  device_.log().registerSecret(auth.token);
  channel_.open();
  // These keys are the names sent to the service, "Token" with its capital included.
  json::object body{{"appId", settings_.appId},  {"gameVersion", gameVersion}, {"userId", auth.userId},
                    {"username", auth.username}, {"Token", auth.token},        {"nickname", nickname}};
  request(RoomsOp::Authenticate, std::move(body),
          [this, ok = std::move(ok), err = std::move(err)](const protocol::Reply& r) {
            if (!r.ok) {
              // Closed before err runs: an err that calls connect() again opens a new channel
              // session, which a later close here would end at once.
              channel_.close();
              if (err) err(serviceError(r));
              return;
            }
            connected_ = true;
            // The nickname from the reply is kept, not the one passed in. get_string() does not
            // check the type itself, so this relies on the reply's shape having been checked
            // before.
            nickname_ = std::string(r.body.at("nickname").get_string());
            if (backgroundTimeoutSet_) {
              // Sends the value stored by setBackgroundTimeout() before the login finished. The
              // empty handler means its reply is not looked at, so it cannot affect the outcome of
              // connect().
              request(RoomsOp::SetBackgroundTimeout, {{"seconds", backgroundTimeout_}}, {});
            }
            if (ok) ok();
          });
}

void RoomClient::disconnect() {
  // Read before resetState(), which clears connected_.
  const bool wasConnected = connected_;
  channel_.close();
  resetState();
  // A disconnect() before authentication succeeded tells the listeners nothing, since they were
  // never told of a connection.
  if (!wasConnected) return;
  // The posted task may run after the client is gone. It holds only a weak pointer to alive_,
  // which expires with the client, and checks it before touching listeners_ through this.
  std::weak_ptr<bool> alive = alive_;
  device_.post([this, alive] {
    if (alive.expired()) return;
    listeners_.notify([](RoomListener& l) { l.onDisconnected("disconnected by the client"); });
  });
}

// The service ended the connection (or it was lost): everything known about rooms is void.
void RoomClient::onClosed(const std::string& reason) {
  // Stays false when the connection ends before the Authenticate reply succeeded; the close is
  // then logged but not passed to the listeners.
  const bool wasConnected = connected_;
  resetState();
  device_.log().info("Room service disconnected: " + reason);
  if (wasConnected) listeners_.notify([&reason](RoomListener& l) { l.onDisconnected(reason); });
}

// Clears only what belongs to one connection. nickname_, settings_ and the background timeout
// stay, so the next connect() can send the timeout again.
void RoomClient::resetState() {
  connected_ = false;
  inLobby_ = false;
  roomList_.clear();
  room_.reset();
  actor_ = 0;
}

// ---- lobby

void RoomClient::joinLobby(DoneCallback ok, ErrorCallback err) {
  // The reply does not change inLobby_; the JoinedLobby push does, in onJoinedLobby(). Code in ok
  // should therefore not count on inLobby() being true yet.
  send(RoomsOp::JoinLobby, {}, std::move(ok), std::move(err));
}

// As with joining, inLobby_ and the list change on the LeftLobby push and not on this reply.
void RoomClient::leaveLobby(DoneCallback ok, ErrorCallback err) {
  send(RoomsOp::LeaveLobby, {}, std::move(ok), std::move(err));
}

// ---- matchmaking and rooms

void RoomClient::joinRandomRoom(const Properties& expected, int maxPlayers, ResultCallback<RoomInfo> ok,
                                ErrorCallback err) {
  enter(RoomsOp::JoinRandomRoom, {{"expected", room_codec::toJson(expected)}, {"maxPlayers", maxPlayers}},
        Entry::Random, std::move(ok), std::move(err));
}

void RoomClient::createRoom(const std::string& name, const RoomOptions& options, ResultCallback<RoomInfo> ok,
                            ErrorCallback err) {
  enter(RoomsOp::CreateRoom, room_codec::createBody(name, options), Entry::Create, std::move(ok),
        std::move(err));
}

void RoomClient::joinRoom(const std::string& name, ResultCallback<RoomInfo> ok, ErrorCallback err) {
  enter(RoomsOp::JoinRoom, {{"name", name}}, Entry::ByName, std::move(ok), std::move(err));
}

// The joined room replaces whatever was known; the caller hears first, then the listeners: the
// failure of its kind, or created (for a create) and joined.
void RoomClient::enter(RoomsOp op, json::object body, Entry entry, ResultCallback<RoomInfo> ok,
                       ErrorCallback err) {
  // The entry kind travels with the reply handler because the three operations share it and differ
  // only in which failure the listeners hear and in onCreatedRoom().
  request(op, std::move(body),
          [this, entry, ok = std::move(ok), err = std::move(err)](const protocol::Reply& r) {
            if (!r.ok) {
              const ServiceError e = serviceError(r);
              if (err) err(e);
              listeners_.notify([&e, entry](RoomListener& l) {
                if (entry == Entry::Random) l.onJoinRandomFailed(e);
                if (entry == Entry::Create) l.onCreateRoomFailed(e);
                if (entry == Entry::ByName) l.onJoinRoomFailed(e);
              });
              return;
            }
            // Also writes actor_, so localPlayer() and isMasterClient() already answer for the new
            // room when ok runs.
            room_ = room_codec::readJoinedRoom(r.body, &actor_);
            if (ok) ok(*room_);
            if (entry == Entry::Create) listeners_.notify([](RoomListener& l) { l.onCreatedRoom(); });
            listeners_.notify([](RoomListener& l) { l.onJoinedRoom(); });
          });
}

void RoomClient::leaveRoom(bool inactive, DoneCallback ok, ErrorCallback err) {
  request(RoomsOp::LeaveRoom, {{"inactive", inactive}},
          [this, ok = std::move(ok), err = std::move(err)](const protocol::Reply& r) {
            if (!r.ok) {
              if (err) err(serviceError(r));
              return;
            }
            // Cleared before the callbacks, so currentRoom() is already null in ok and in
            // onLeftRoom().
            room_.reset();
            actor_ = 0;
            if (ok) ok();
            listeners_.notify([](RoomListener& l) { l.onLeftRoom(); });
          });
}

// ---- the current room

std::optional<PlayerInfo> RoomClient::localPlayer() const {
  // Outside a room findPlayer() returns null whatever actor_ holds, which gives the empty result.
  const PlayerInfo* me = findPlayer(actor_);
  if (me == nullptr) return std::nullopt;
  return *me;
}

std::vector<PlayerInfo> RoomClient::otherPlayers() const {
  std::vector<PlayerInfo> others;
  if (!room_) return others;
  for (const PlayerInfo& p : room_->players) {
    if (p.actor != actor_) others.push_back(p);
  }
  return others;
}

// The test for 0 matters because a missing "actor" and a missing "master" are both read as 0;
// without it two absent numbers would match and make this client the master.
bool RoomClient::isMasterClient() const { return room_ && actor_ != 0 && room_->masterActor == actor_; }

// The service tells only the other players of a flag change, so the local copy follows the answer.
void RoomClient::setRoomFlags(std::optional<bool> isOpen, std::optional<bool> isVisible, DoneCallback ok,
                              ErrorCallback err) {
  json::object body;
  // Only flags that are given go into the body: isOpen = false with no isVisible sends {"isOpen":
  // false}, and the same test below leaves the local isVisible alone.
  if (isOpen) body["isOpen"] = *isOpen;
  if (isVisible) body["isVisible"] = *isVisible;
  request(RoomsOp::SetRoomFlags, std::move(body),
          [this, isOpen, isVisible, ok = std::move(ok), err = std::move(err)](const protocol::Reply& r) {
            if (!r.ok) {
              if (err) err(serviceError(r));
              return;
            }
            // room_ is tested again because the room may have been left between the request and
            // its reply.
            if (room_ && isOpen) room_->isOpen = *isOpen;
            if (room_ && isVisible) room_->isVisible = *isVisible;
            if (ok) ok();
          });
}

// Every player, this one included, hears the change as a push, which updates the local copy.
void RoomClient::setRoomProperties(const Properties& changes, DoneCallback ok, ErrorCallback err) {
  // A none value is written as null. When the change comes back as a push, mergeProperties()
  // removes that key from the local copy.
  send(RoomsOp::SetRoomProperties, {{"props", room_codec::toJson(changes)}}, std::move(ok), std::move(err));
}

// Every move is an event: its flat body is written without a JSON object.
void RoomClient::raiseEvent(std::uint8_t code, const EventContent& content, DoneCallback ok,
                            ErrorCallback err) {
  protocol::FlatBody body;
  // The code is a byte, so the number sent lies between 0 and 255.
  body.add("code", {.kind = protocol::FlatValue::Kind::Int, .number = code, .text = {}});
  body.add("content", room_codec::flatContent(content));
  channel_.requestFlat(protocol::operation(RoomsOp::RaiseEvent), body,
                       doneOrFailed(std::move(ok), std::move(err)));
}

// ---- background

// Set before connecting, the timeout is kept and sent once the connection is authenticated.
void RoomClient::setBackgroundTimeout(double seconds, DoneCallback ok, ErrorCallback err) {
  backgroundTimeout_ = seconds;
  // A separate flag, because 0 is both the initial value of backgroundTimeout_ and a value a
  // caller may set.
  backgroundTimeoutSet_ = true;
  // Between connect() and its reply connected_ is still false, so the value is only stored, and
  // the Authenticate reply handler sends it.
  if (connected_)
    return send(RoomsOp::SetBackgroundTimeout, {{"seconds", seconds}}, std::move(ok), std::move(err));
  std::weak_ptr<bool> alive = alive_;
  // ok is posted and not called from inside this method, and it is dropped if the client is
  // destroyed first. err plays no part here, as nothing is sent.
  device_.post([alive, ok = std::move(ok)] {
    if (!alive.expired() && ok) ok();
  });
}

void RoomClient::setBackground(bool background, DoneCallback ok, ErrorCallback err) {
  send(RoomsOp::SetBackground, {{"background", background}}, std::move(ok), std::move(err));
}

// ---- pushes

// Pushes about a room this client is no longer in (sent before its leave was seen) are dropped.
void RoomClient::onPush(const protocol::PushSpec& spec, const RequestChannel::PushBody& body) {
  const auto kind = static_cast<RoomsPush>(spec.id);
  // These four kinds are valid without a room. All the others need one, and their handlers use
  // room_ without testing it, so a new push kind that can arrive outside a room has to be added to
  // this list.
  const bool aboutRoom = kind != RoomsPush::ConnectedToMaster && kind != RoomsPush::JoinedLobby &&
                         kind != RoomsPush::LeftLobby && kind != RoomsPush::RoomListChanged;
  if (aboutRoom && !room_) return;
  (this->*kPushHandlers[spec.id])(body);
}

// Only passes the news on; connected_ is set by the Authenticate reply and not by this push.
void RoomClient::onConnectedToMaster(const RequestChannel::PushBody&) {
  listeners_.notify([](RoomListener& l) { l.onConnectedToMaster(); });
}

void RoomClient::onJoinedLobby(const RequestChannel::PushBody&) {
  inLobby_ = true;
  // Later pushes carry changes and not the whole list, so each stay in the lobby has to start from
  // an empty one.
  roomList_.clear();
  listeners_.notify([](RoomListener& l) { l.onJoinedLobby(); });
}

void RoomClient::onLeftLobby(const RequestChannel::PushBody&) {
  inLobby_ = false;
  roomList_.clear();
  listeners_.notify([](RoomListener& l) { l.onLeftLobby(); });
}

// Updated rooms replace their entry or join the end of the list; removed ones leave it.
void RoomClient::onListChanged(const RequestChannel::PushBody& pushed) {
  // A change that arrives outside the lobby would add entries to a list that is meant to be empty.
  if (!inLobby_) return;
  const json::object& body = pushed.object();
  // With the list [A, B], updated [B2 named B, C] and removed [A], the loop first gives [A, B2, C]
  // and the removal then leaves [B2, C]. Since removals run last, a name in both lists ends up
  // removed.
  for (const json::value& v : body.at("updated").get_array()) {
    RoomListEntry entry = room_codec::readListEntry(v.get_object());
    auto it =
        std::find_if(roomList_.begin(), roomList_.end(), [&](const auto& e) { return e.name == entry.name; });
    if (it != roomList_.end()) {
      *it = std::move(entry);
    } else {
      roomList_.push_back(std::move(entry));
    }
  }
  for (const std::string& name : room_codec::readTexts(body.at("removed"))) {
    std::erase_if(roomList_, [&](const RoomListEntry& e) { return e.name == name; });
  }
  // Listeners get the same vector that roomList() returns, so one that wants to keep this state
  // has to copy it.
  listeners_.notify([this](RoomListener& l) { l.onRoomListUpdate(roomList_); });
}

void RoomClient::onPlayerEntered(const RequestChannel::PushBody& b) {
  const PlayerInfo player = room_codec::readPlayer(b.object().at("player").get_object());
  // A player already known, for instance from the join reply, is neither added nor announced a
  // second time.
  if (findPlayer(player.actor) != nullptr) return;
  room_->players.push_back(player);
  listeners_.notify([&player](RoomListener& l) { l.onPlayerEntered(player); });
}

void RoomClient::onPlayerLeft(const RequestChannel::PushBody& b) {
  const int actor = static_cast<int>(b.fields().at("actor").number);
  const PlayerInfo* known = findPlayer(actor);
  if (known == nullptr) return;
  // Copied before the erase: known points into the vector that the next line changes, and the
  // listeners still need the player's data.
  const PlayerInfo player = *known;
  std::erase_if(room_->players, [actor](const PlayerInfo& p) { return p.actor == actor; });
  listeners_.notify([&player](RoomListener& l) { l.onPlayerLeft(player); });
}

void RoomClient::onMasterClientSwitched(const RequestChannel::PushBody& b) {
  room_->masterActor = static_cast<int>(b.fields().at("actor").number);
  const PlayerInfo* master = findPlayer(room_->masterActor);
  // If the new master is not in the player list, the listeners still get the actor number, with
  // the other fields empty.
  const PlayerInfo player = master != nullptr ? *master : PlayerInfo{room_->masterActor, {}, {}};
  listeners_.notify([&player](RoomListener& l) { l.onMasterClientSwitched(player); });
}

void RoomClient::onRoomPropertiesChanged(const RequestChannel::PushBody& b) {
  const Properties changed = room_codec::readProperties(b.object().at("props").get_object());
  mergeProperties(changed);
  listeners_.notify([&changed](RoomListener& l) { l.onRoomPropertiesChanged(changed); });
}

void RoomClient::onRoomFlagsChanged(const RequestChannel::PushBody& b) {
  using Kind = protocol::FlatValue::Kind;
  // Flags arrive as the kinds True and False with no number to read, so only the kind is compared.
  // The copy is updated without telling the listeners.
  room_->isOpen = b.fields().at("isOpen").kind == Kind::True;
  room_->isVisible = b.fields().at("isVisible").kind == Kind::True;
}

void RoomClient::onEvent(const RequestChannel::PushBody& b) {
  const room_codec::RaisedEvent event = room_codec::readEvent(b.fields());
  listeners_.notify([&event](RoomListener& l) { l.onEvent(event.code, event.content, event.sender); });
}

// With props {map: 1, mode: 2} and changes {mode: none, level: 3}, mode is erased and level added,
// leaving {map: 1, level: 3}. Keys not named in the changes stay. Needs a current room.
void RoomClient::mergeProperties(const Properties& changes) {
  for (const auto& [key, value] : changes) {
    if (std::holds_alternative<std::monostate>(value)) {
      room_->props.erase(key);
    } else {
      room_->props[key] = value;
    }
  }
}

// The pointer leads into room_->players and is valid only until that list or room_ changes, so
// callers copy the player before changing either.
const PlayerInfo* RoomClient::findPlayer(int actor) const {
  if (!room_) return nullptr;
  for (const PlayerInfo& p : room_->players) {
    if (p.actor == actor) return &p;
  }
  return nullptr;
}

void RoomClient::request(RoomsOp op, json::object body, RequestChannel::ReplyHandler onReply) {
  channel_.request(protocol::operation(op), std::move(body), std::move(onReply));
}

// For operations whose reply changes nothing here. Calls that must update state on success use
// request() with their own handler.
void RoomClient::send(RoomsOp op, json::object body, DoneCallback ok, ErrorCallback err) {
  request(op, std::move(body), doneOrFailed(std::move(ok), std::move(err)));
}

}  // namespace services
