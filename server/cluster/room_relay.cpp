#include "server/cluster/room_relay.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <vector>

#include "server/rooms/rooms_core.h"

namespace server {

namespace json = boost::json;

namespace {

std::string headerText(const json::object& body, std::string_view key) {
  const json::value* value = body.if_contains(key);
  return value != nullptr && value->is_string() ? std::string(value->get_string()) : std::string();
}

// A link's or a lease's id: a positive integer, 0 when there is none.
std::uint64_t idIn(const json::value* id) {
  return id != nullptr && id->is_uint64() ? id->get_uint64()
         : id != nullptr && id->is_int64() && id->get_int64() > 0 ? static_cast<std::uint64_t>(id->get_int64())
                                                                   : 0;
}

std::uint64_t linkOf(const json::object& header) { return idIn(header.if_contains("l")); }

// The links a frame from a room's node is for: one, or several of the same room.
std::vector<std::uint64_t> linksOf(const json::object& header) {
  std::vector<std::uint64_t> links;
  const json::value* l = header.if_contains("l");
  if (l != nullptr && l->is_array()) {
    for (const json::value& link : l->get_array()) {
      if (const std::uint64_t id = idIn(&link); id != 0) links.push_back(id);
    }
  } else if (const std::uint64_t id = idIn(l); id != 0) {
    links.push_back(id);
  }
  return links;
}

// Pushes start with their name (encodePush writes "ev" first); only those about players change a
// room's view, so only they are decoded on the way.
bool aboutPlayers(std::string_view frame) {
  return frame.starts_with(R"({"ev":"Player)") || frame.starts_with(R"({"ev":"MasterClientSwitched")");
}

}  // namespace

// The room's node's end of a link: what its rooms core sends the player goes back on the player's
// node's channel; closing it tells that node and ends the connection here on the next turn of the loop.
class RoomRelay::LinkPeer : public Peer {
 public:
  LinkPeer(RoomRelay& relay, IncomingKey key) : relay_(relay), key_(std::move(key)) {}

  void send(const Frame& frame) override {
    if (!closed_) relay_.towardsNode(key_, frame);
  }
  void close(std::string_view) override {
    if (closed_) return;
    closed_ = true;
    relay_.towardsNode(key_, nullptr);
    relay_.post_([relay = &relay_, key = key_] { relay->ended(key); });
  }
  // The player's node is gone: nothing more is sent to it.
  void silence() { closed_ = true; }

 private:
  RoomRelay& relay_;
  IncomingKey key_;
  bool closed_ = false;
};

RoomRelay::RoomRelay(Options options, const RoomDirectory& directory, RedisWriter& writer, TimerQueue& timers,
                     ServerLog& log, Post post)
    : options_(std::move(options)),
      channel_(channelOf(options_.nodeId)),
      directory_(directory),
      writer_(writer),
      timers_(timers),
      log_(log),
      post_(std::move(post)) {}

RoomRelay::~RoomRelay() {
  for (const auto& [link, out] : outgoing_) timers_.cancel(out.answerTimer);
}

void RoomRelay::send(std::string_view node, const std::string& header, std::string_view frame) {
  std::string message;
  message.reserve(header.size() + 1 + frame.size());
  message.append(header).append(1, '\n').append(frame);
  writer_.publish(channelOf(node), std::move(message));
}

// ---- the room's side

// What the rooms core sends relayed players during one turn of the loop goes out at its end, one
// message for each run of links that get the same frame (the players of one node in one room hear
// an event in one message), in the order sent.
void RoomRelay::towardsNode(const IncomingKey& key, Frame frame) {
  pending_[key.first].push_back({key.second, std::move(frame)});
  if (flushPosted_) return;
  flushPosted_ = true;
  post_([this] { flushTowardsNodes(); });
}

void RoomRelay::flushTowardsNodes() {
  flushPosted_ = false;
  std::unordered_map<std::string, std::vector<Pending>> pending;
  pending.swap(pending_);
  for (const auto& [node, entries] : pending) {
    for (std::size_t i = 0; i < entries.size();) {
      const Frame& frame = entries[i].frame;
      json::array links;
      std::size_t j = i;
      for (; j < entries.size() && entries[j].frame == frame && (frame != nullptr || j == i); ++j) {
        links.push_back(entries[j].link);
      }
      if (frame == nullptr) {
        send(node, json::serialize(json::object{{"k", "end"}, {"l", links.front()}}), {});
      } else {
        send(node, json::serialize(json::object{{"k", "out"}, {"l", std::move(links)}}), *frame);
      }
      i = j;
    }
  }
}

// ---- the player's side

std::uint64_t RoomRelay::open(std::string_view node, const RelayOpening& opening, const protocol::Request& entering,
                              Peer& player) {
  const std::uint64_t link = nextLink_++;
  const json::object header{{"k", "open"},          {"from", options_.nodeId}, {"l", link},
                            {"v", opening.version}, {"room", opening.room},    {"user", opening.userId},
                            {"nick", opening.nickname}, {"lease", opening.lease}};
  send(node, json::serialize(header), protocol::encodeRequest(entering));
  Outgoing out;
  out.node = node;
  out.player = &player;
  out.entering = entering.id;
  out.random = entering.op == "JoinRandomRoom";
  out.answerTimer = timers_.schedule(options_.answerTimeout, [this, link] { answerOverdue(link); });
  outgoing_.emplace(link, std::move(out));
  return link;
}

RoomRelay::Outgoing RoomRelay::take(std::unordered_map<std::uint64_t, Outgoing>::iterator it) {
  Outgoing out = std::move(it->second);
  outgoing_.erase(it);
  timers_.cancel(out.answerTimer);
  return out;
}

// The opening or its answer was lost on the way (the room's node's subscription or this node's
// writer failed meanwhile): the player hears that the server failed, and the room's node, should the
// opening still reach it, lets the player go again. The seat's lease, as long as this wait, gives the
// seat back unless the room's node confirms it.
void RoomRelay::answerOverdue(std::uint64_t link) {
  auto it = outgoing_.find(link);
  if (it == outgoing_.end() || it->second.entered) return;
  it->second.answerTimer = 0;
  const Outgoing out = take(it);
  send(out.node, json::serialize(json::object{{"k", "close"}, {"from", options_.nodeId}, {"l", link}}), {});
  out.player->send(makeFrame(
      protocol::encodeError(out.entering, protocol::ErrorCode::Internal, "the room's node did not answer")));
  rooms_->relayEnded(link, false);
  log_.warn("cluster: node " + out.node + " did not answer a player's entering its room; the player was told");
}

void RoomRelay::relay(std::uint64_t link, const protocol::Request& request) {
  auto it = outgoing_.find(link);
  if (it == outgoing_.end()) return;
  const json::object header{{"k", "req"}, {"from", options_.nodeId}, {"l", link}};
  send(it->second.node, json::serialize(header), protocol::encodeRequest(request));
}

// A player that leaves before its entering request was answered still hears an answer to it first,
// a refusal, as every request gets one.
void RoomRelay::close(std::uint64_t link) {
  auto it = outgoing_.find(link);
  if (it == outgoing_.end()) return;
  send(it->second.node, json::serialize(json::object{{"k", "close"}, {"from", options_.nodeId}, {"l", link}}), {});
  const Outgoing out = take(it);
  if (!out.entered) refuseEntering(out);
}

void RoomRelay::refuseEntering(const Outgoing& out) {
  if (out.entering == 0) return;
  out.player->send(makeFrame(
      out.random ? protocol::encodeError(out.entering, protocol::ErrorCode::NoMatchFound, "No match found")
                 : protocol::encodeError(out.entering, protocol::ErrorCode::RoomNotFound, "Game does not exist")));
}

// The answer to the entering request decides the link: the player leaves the lobby before it hears
// it was let in, and a refusal ends the link (the room's node ends its side by itself).
void RoomRelay::towardsPlayer(std::uint64_t link, std::string_view frame, const Frame& shared) {
  auto it = outgoing_.find(link);
  if (it == outgoing_.end()) return;
  Outgoing& out = it->second;
  if (!out.entered || aboutPlayers(frame)) {
    auto decoded = protocol::decodeServerFrame(frame);
    if (!decoded.ok()) return;
    if (const auto* reply = std::get_if<protocol::Reply>(&decoded.value()); reply != nullptr && !out.entered &&
                                                                            reply->re == out.entering) {
      if (!reply->ok) {
        Peer& player = *take(it).player;
        player.send(shared);
        rooms_->relayEnded(link, false);
        return;
      }
      out.entered = true;
      timers_.cancel(out.answerTimer);
      out.answerTimer = 0;
      out.view.entered(reply->body);
      rooms_->relayEntered(link);
    } else if (const auto* push = std::get_if<protocol::Push>(&decoded.value())) {
      out.view.heard(push->ev, push->body);
    }
  }
  out.player->send(shared);
}

// ---- heard on this node's channel

// A message is a header (a JSON object) and, after a newline, the frame it carries. Messages come
// from nodes of the same deployment, but are checked like any outside text.
void RoomRelay::heard(std::string_view payload) {
  if (rooms_ == nullptr) return;
  const std::size_t eol = payload.find('\n');
  if (eol == std::string_view::npos) return;
  boost::system::error_code ec;
  const json::value parsed = json::parse(payload.substr(0, eol), ec);
  if (ec || !parsed.is_object()) return;
  const json::object& header = parsed.get_object();
  const std::string_view frame = payload.substr(eol + 1);
  const std::string kind = headerText(header, "k");
  if (kind == "out") {
    const Frame shared = makeFrame(std::string(frame));
    for (std::uint64_t link : linksOf(header)) towardsPlayer(link, frame, shared);
    return;
  }
  const std::uint64_t link = linkOf(header);
  if (link == 0) return;
  if (kind == "end") {
    auto it = outgoing_.find(link);
    if (it == outgoing_.end()) return;
    const Outgoing out = take(it);
    rooms_->relayEnded(link, false);
    if (out.entered) out.player->close("the room's node ended the connection");
    return;
  }
  const IncomingKey key{headerText(header, "from"), link};
  if (kind == "open") return opened(key, header, frame);
  if (kind == "close") return ended(key);
  if (kind != "req") return;
  auto it = incoming_.find(key);
  if (it != incoming_.end()) rooms_->receive(*it->second.slot, frame);
}

// The opening arrived, so the seat's lease is confirmed whatever becomes of the entering request:
// from here the rooms core accounts for the seat as for one claimed on this node (it gives it back
// when it refuses the player, and when the player leaves).
void RoomRelay::opened(const IncomingKey& key, const json::object& header, std::string_view frame) {
  if (incoming_.contains(key)) return;
  Incoming& in = incoming_[key];
  in.peer = std::make_unique<LinkPeer>(*this, key);
  const RelayOpening opening{headerText(header, "v"), headerText(header, "room"), headerText(header, "user"),
                             headerText(header, "nick"), idIn(header.if_contains("lease"))};
  if (opening.lease != 0) writer_.run(directory_.confirmCommand(opening.version, opening.room, opening.lease));
  in.slot = &rooms_->attachRelayed(*in.peer, opening);
  rooms_->receive(*in.slot, frame);
}

void RoomRelay::ended(const IncomingKey& key) {
  auto it = incoming_.find(key);
  if (it == incoming_.end()) return;
  rooms_->detach(*it->second.slot);
  incoming_.erase(it);
}

void RoomRelay::dropAll() {
  if (rooms_ == nullptr) return;
  std::unordered_map<std::uint64_t, Outgoing> outgoing;
  outgoing.swap(outgoing_);
  for (auto& [link, out] : outgoing) {
    timers_.cancel(out.answerTimer);
    send(out.node, json::serialize(json::object{{"k", "close"}, {"from", options_.nodeId}, {"l", link}}), {});
    rooms_->relayEnded(link, false);
    out.player->close("the connection to the room was lost");
  }
  for (auto& [key, in] : incoming_) in.peer->close("the connection to the player's node was lost");
  if (!outgoing.empty() || !incoming_.empty()) {
    log_.warn("cluster: relayed frames may have been lost: " + std::to_string(outgoing.size() + incoming_.size()) +
              " relayed players disconnected");
  }
}

// The players this node relayed to the dead node hear what they would if everybody else had left
// (or, still on their way in, that the room is gone); the players the dead node relayed here leave
// their rooms as if they had disconnected.
void RoomRelay::nodeGone(const std::string& node) {
  if (rooms_ == nullptr) return;
  std::vector<std::uint64_t> links;
  for (const auto& [link, out] : outgoing_) {
    if (out.node == node) links.push_back(link);
  }
  for (std::uint64_t link : links) {
    const Outgoing out = take(outgoing_.find(link));
    if (out.entered) {
      for (const Frame& frame : out.view.everybodyElseLeaves()) out.player->send(frame);
    } else {
      refuseEntering(out);
    }
    rooms_->relayEnded(link, out.entered);
  }
  std::vector<IncomingKey> keys;
  for (auto& [key, in] : incoming_) {
    if (key.first != node) continue;
    in.peer->silence();
    keys.push_back(key);
  }
  for (const IncomingKey& key : keys) ended(key);
  if (!links.empty() || !keys.empty()) {
    log_.warn("cluster: node " + node + " is gone: " + std::to_string(links.size()) + " players here were in its rooms, " +
              std::to_string(keys.size()) + " of its players were in rooms here");
  }
}

}  // namespace server
