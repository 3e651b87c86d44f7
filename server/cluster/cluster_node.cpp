#include "server/cluster/cluster_node.h"

#include <boost/json/parse.hpp>
#include <charconv>

#include "server/chat/chat_core.h"
#include "server/rooms/rooms_core.h"

namespace server {

namespace json = boost::json;

namespace {

std::string textOf(const json::object& body, std::string_view key) {
  const json::value* value = body.if_contains(key);
  return value != nullptr && value->is_string() ? std::string(value->get_string()) : std::string();
}

// The name a connection of this node shows in Redis's CLIENT LIST, which takes no spaces.
std::string clientName(std::string_view role, std::string_view node) {
  std::string name(role);
  for (const char ch : node) name += ch > ' ' && ch <= '~' ? ch : '_';
  return name;
}

}  // namespace

ClusterNode::ClusterNode(Options options, TimerQueue& timers, ServerLog& log, Post post)
    : options_(std::move(options)),
      timers_(timers),
      log_(log),
      guard_(log, "cluster: Redis answers again"),
      post_(std::move(post)),
      redis_(options_.redis, std::chrono::seconds(2)),
      rooms_(redis_, {options_.nodeId, options_.heartbeatTimeout, options_.prefix}),
      presence_(redis_, {options_.nodeId, options_.prefix}),
      writer_(options_.redis, std::chrono::seconds(2),
                 [this](const std::string& why) {
                   post_([this, why] { log_.error("cluster: relayed frames or directory updates were lost: " + why); });
                 }),
      relay_({options_.nodeId, options_.prefix, options_.heartbeatTimeout}, rooms_, writer_, timers_, log_, post_),
      sharedRooms_(rooms_, writer_, relay_, log_, post_) {
  rooms_.beat();
  subscribe();
  timer_ = timers_.schedule(options_.heartbeatInterval, [this] { beat(); });
}

// The other nodes give up this node's rooms and the players relayed into them at their next sweep,
// rather than after the heartbeat timeout.
ClusterNode::~ClusterNode() {
  timers_.cancel(timer_);
  guard_.run("stopping the heartbeat", [&] { rooms_.stopBeating(); });
}

void ClusterNode::attachRooms(RoomsCore& rooms) {
  relay_.attachRooms(rooms);
  sharedRooms_.attachRooms(rooms);
}

void ClusterNode::subscribe() {
  subscriber_.reset();
  subscriber_ = std::make_unique<RedisSubscriber>(
      options_.redis,
      std::vector<std::string>{presence_.statusChannel(), presence_.messageChannel(), rooms_.lobbyChannel(),
                               rooms_.goneChannel(), relay_.channel()},
      [this](const std::string& channel, const std::string& payload) {
        post_([this, channel, payload] { heard(channel, payload); });
      },
      clientName("ludo-sub:", options_.nodeId));
}

// A heartbeat, then a sweep: the node that finds a dead one tells every node its users went
// offline. A subscription that broke is made again here, after ending the relayed players' links,
// whose frames may have been lost meanwhile. A heartbeat that was gone means Redis no longer holds
// this node's rooms and chat users (it lost its data, or the others gave this node up): they are
// listed again, once the subscription stands, so that this node's lobby hears them too.
void ClusterNode::beat() {
  guard_.run("heartbeat", [&] {
    const bool known = rooms_.beat();
    if (!subscriber_ || subscriber_->broken()) {
      relay_.dropAll();
      subscribe();
    }
    if (!known) {
      sharedRooms_.listAgain();
      listUsersAgain();
    }
    for (const std::string& node : rooms_.sweep().nodes) {
      const auto users = presence_.forgetNode(node);
      log_.warn("cluster: node " + node + " stopped beating; " + std::to_string(users.size()) +
                " of its users are offline now");
    }
  });
  timer_ = timers_.schedule(options_.heartbeatInterval, [this] { beat(); });
}

// The node's chat users as they are, in one round trip. A status is announced again, since the other
// nodes may have told its watchers the user went offline when they gave this node up; a user who
// connected to another node meanwhile keeps that newer connection, and the one here ends.
void ClusterNode::listUsersAgain() {
  if (chat_ == nullptr) return;
  std::vector<std::pair<std::string, std::uint64_t>> users;
  std::vector<std::vector<std::string>> commands;
  chat_->eachUser([&](const std::string& userId, std::uint64_t connection, const PresenceStatus& status) {
    users.emplace_back(userId, connection);
    commands.push_back(
        presence_.onlineCommand(userId, connection, status.status, status.message, status.status != 0, true));
  });
  if (commands.empty()) return;
  const std::vector<RedisReply> replies = redis_.pipeline(commands);
  for (std::size_t i = 0; i < replies.size(); ++i) {
    if (replies[i].integer == 0) chat_->signedInElsewhere(users[i].first, users[i].second);
  }
}

// Messages come from nodes of the same deployment, but are checked like any outside text.
void ClusterNode::heard(const std::string& channel, const std::string& payload) {
  if (channel == relay_.channel()) return relay_.heard(payload);
  if (channel == rooms_.lobbyChannel()) return sharedRooms_.heardLobby(payload);
  if (channel == rooms_.goneChannel()) {
    if (payload != options_.nodeId) return relay_.nodeGone(payload);
    // The others have let this node's relayed players go: its links end here too.
    log_.error("cluster: the other nodes gave this node up: it missed its heartbeat");
    return relay_.dropAll();
  }
  if (chat_ == nullptr) return;
  boost::system::error_code ec;
  const json::value value = json::parse(payload, ec);
  if (ec || !value.is_object()) return;
  const json::object& body = value.get_object();
  if (channel == presence_.statusChannel()) {
    const json::value* status = body.if_contains("status");
    if (status == nullptr || !status->is_int64()) return;
    chat_->statusChanged(textOf(body, "userId"), {static_cast<int>(status->get_int64()), textOf(body, "message")});
  } else if (channel == presence_.messageChannel() && body.contains("replaced")) {
    const std::string connection = textOf(body, "connection");
    std::uint64_t serial = 0;
    std::from_chars(connection.data(), connection.data() + connection.size(), serial);
    chat_->signedInElsewhere(textOf(body, "replaced"), serial);
  } else if (channel == presence_.messageChannel()) {
    chat_->privateMessageArrived(textOf(body, "to"), textOf(body, "sender"), textOf(body, "message"));
  }
}

void ClusterNode::online(std::string_view userId, std::uint64_t connection, const PresenceStatus& status,
                         bool announce) {
  guard_.run("presence",
             [&] { presence_.setOnline(userId, connection, status.status, status.message, announce); });
}

void ClusterNode::offline(std::string_view userId, bool announce) {
  guard_.run("presence", [&] { presence_.setOffline(userId, announce); });
}

std::optional<PresenceStatus> ClusterNode::statusOf(std::string_view userId) {
  std::optional<PresenceStatus> found;
  guard_.run("presence", [&] {
    if (auto entry = presence_.find(userId)) found = PresenceStatus{entry->status, entry->message};
  });
  return found;
}

bool ClusterNode::sendPrivateMessage(std::string_view to, std::string_view sender, std::string_view message) {
  bool delivered = false;
  guard_.run("private message", [&] { delivered = presence_.sendPrivateMessage(to, sender, message); });
  return delivered;
}

}  // namespace server
