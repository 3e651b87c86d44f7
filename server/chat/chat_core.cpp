/*
 * Keeps the chat state of the clients connected to this node: who is signed in, who watches whose
 * status and which channels a client has joined. A request reaches its handler through kHandlers,
 * and the handler answers on the connection's peer. online_ and watchers_ hold plain pointers to
 * connections, so goOffline has to take a connection out of both before it is removed. With a
 * shared presence, sign-ins, sign-outs and status changes are reported there instead of being
 * announced directly, and statusChanged, privateMessageArrived and signedInElsewhere are the way
 * back in.
 */
#include "server/chat/chat_core.h"

#include <algorithm>
#include <array>
#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include "protocol/handler_table.h"
#include "protocol/limits.h"
#include "protocol/operations.h"
#include "server/custom_auth_check.h"
#include "server/request_gate.h"

namespace server {
namespace json = boost::json;
using protocol::ChatPush;
using protocol::ErrorCode;

namespace {

// The distinct texts of a checked list field, in their first order.
std::vector<std::string> distinctTexts(const json::object& body, std::string_view key) {
  std::vector<std::string> out;
  // at throws on a missing key, and get_array and get_string require the right kind, so the body
  // must be checked before it gets here. Callers count the result against a limit, where "a", "a"
  // has to count once.
  for (const json::value& v : body.at(key).get_array()) {
    std::string s(v.get_string());
    if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(std::move(s));
  }
  return out;
}

bool contains(const std::vector<std::string>& list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

json::array toArray(const std::vector<std::string>& list) {
  json::array a;
  for (const std::string& s : list) a.emplace_back(s);
  return a;
}

}  // namespace

const std::array<ChatCore::Handler, protocol::kChatOps> ChatCore::kHandlers =
    protocol::bindHandlers<protocol::ChatOp, Handler>({
        {protocol::ChatOp::Authenticate, &ChatCore::authenticate},
        {protocol::ChatOp::Subscribe, &ChatCore::subscribe},
        {protocol::ChatOp::Unsubscribe, &ChatCore::unsubscribe},
        {protocol::ChatOp::SetStatus, &ChatCore::setStatus},
        {protocol::ChatOp::SendPrivateMessage, &ChatCore::sendPrivateMessage},
        {protocol::ChatOp::AddFriends, &ChatCore::addFriends},
        {protocol::ChatOp::RemoveFriends, &ChatCore::removeFriends},
    });

ChatCore::ChatCore(const BackendPort& backend, ServerLog& log, Options options)
    : CoreDispatch(protocol::Service::Chat, kHandlers, log, "chat"),
      backend_(backend),
      log_(log),
      options_(std::move(options)) {}

int ChatCore::statusOf(std::string_view userId) const {
  auto it = online_.find(std::string(userId));
  return it == online_.end() ? 0 : it->second->status;
}

void ChatCore::eachUser(const std::function<void(const std::string& userId, std::uint64_t connection,
                                                 const PresenceStatus& status)>& visit) const {
  for (const auto& [userId, c] : online_) visit(userId, c->serial, {c->status, c->statusMessage});
}

// ---- connections

ClientSlot& ChatCore::attach(Peer& peer) {
  return adopt(std::make_unique<ChatConnection>(peer, nextSerial()));
}

void ChatCore::detach(ClientSlot& slot) {
  ChatConnection* c = find(slot);
  if (c == nullptr) return;
  // A dropped connection stays in place with closing set until it is detached; drop has already
  // taken it offline, so that step is not repeated.
  if (!c->closing) {
    c->closing = true;
    goOffline(*c);
  }
  remove(*c);
}

// ---- handlers

void ChatCore::authenticate(ChatConnection& c, const Request& r) {
  const json::object& b = r.body;
  // A connection keeps one user for its whole life; changing userId would leave its old entry in
  // online_ behind.
  if (!c.userId.empty())
    return fail(c, r, ErrorCode::AlreadyAuthenticated, "this connection is authenticated");
  if (auto refusal = checkCustomAuth(b, options_.appId, backend_))
    return fail(c, r, refusal->code, refusal->message);
  const std::string_view userId = bodyText(b, "userId");
  // The older connection goes first: its goOffline erases the online_ entry, which must not happen
  // to the new one. The iterator is invalid after drop.
  if (auto old = online_.find(std::string(userId)); old != online_.end())
    drop(*old->second, "signed in elsewhere");
  c.userId = userId;
  online_[c.userId] = &c;
  if (options_.shared) options_.shared->online(c.userId, c.serial, {}, false);
  sendOk(*c.peer, r, {{"userId", c.userId}});
}

void ChatCore::subscribe(ChatConnection& c, const Request& r) {
  const std::vector<std::string> channels = distinctTexts(r.body, "channels");
  std::size_t added = 0;
  // Counted before anything is added, so a request over the limit changes nothing. Channels
  // already held are free: holding a, b and asking for b, c adds 1.
  for (const std::string& ch : channels) added += contains(c.channels, ch) ? 0 : 1;
  if (c.channels.size() + added > protocol::kMaxChannels) {
    return fail(c, r, ErrorCode::LimitExceeded, "too many channels");
  }
  for (const std::string& ch : channels) {
    if (!contains(c.channels, ch)) c.channels.push_back(ch);
  }
  sendOk(*c.peer, r, {{"channels", toArray(channels)}});
}

void ChatCore::unsubscribe(ChatConnection& c, const Request& r) {
  const std::vector<std::string> channels = distinctTexts(r.body, "channels");
  std::erase_if(c.channels, [&](const std::string& ch) { return contains(channels, ch); });
  sendOk(*c.peer, r, {{"channels", toArray(channels)}});
}

void ChatCore::setStatus(ChatConnection& c, const Request& r) {
  c.status = static_cast<int>(bodyInt(r.body, "status", 0));
  c.statusMessage = bodyText(r.body, "message");
  sendOk(*c.peer, r);
  // With a shared presence, the watchers here hear of the change through statusChanged, which
  // covers this node's own users too; announcing it here as well would tell them twice.
  if (options_.shared) return options_.shared->online(c.userId, c.serial, {c.status, c.statusMessage}, true);
  announceStatus(c);
}

// The sender is the authenticated user, whatever the client claims elsewhere. A recipient connected
// to another node gets the message through that node.
void ChatCore::sendPrivateMessage(ChatConnection& c, const Request& r) {
  const std::string_view to = bodyText(r.body, "to");
  auto target = online_.find(std::string(to));
  if (target == online_.end() && options_.shared) {
    const bool delivered = options_.shared->sendPrivateMessage(to, c.userId, bodyText(r.body, "message"));
    return sendOk(*c.peer, r, {{"delivered", delivered}});
  }
  const bool delivered = target != online_.end();
  // delivered means that a connection was found, not that the message was read. The reply goes out
  // before the push, so a client writing to itself gets them in that order.
  sendOk(*c.peer, r, {{"delivered", delivered}});
  if (!delivered) return;
  target->second->peer->send(
      pushFrame(ChatPush::PrivateMessage, {{"sender", c.userId}, {"message", bodyText(r.body, "message")}}));
}

// Every id of the request gets its current status reported, also ids that were friends already.
void ChatCore::addFriends(ChatConnection& c, const Request& r) {
  const std::vector<std::string> ids = distinctTexts(r.body, "userIds");
  std::size_t added = 0;
  for (const std::string& id : ids) added += contains(c.friends, id) ? 0 : 1;
  if (c.friends.size() + added > protocol::kMaxFriends)
    return fail(c, r, ErrorCode::LimitExceeded, "too many friends");
  for (const std::string& id : ids) {
    if (contains(c.friends, id)) continue;
    c.friends.push_back(id);
    // friends and watchers_ mirror each other and must change together: removeFriends and
    // goOffline use the watchers_ entry of a friend without checking that it exists. The id need
    // not be online; the entry waits for that user's next status change.
    watchers_[id].push_back(&c);
  }
  sendOk(*c.peer, r);
  for (const std::string& id : ids) c.peer->send(statusFrame(id));
}

void ChatCore::removeFriends(ChatConnection& c, const Request& r) {
  for (const std::string& id : distinctTexts(r.body, "userIds")) {
    if (!contains(c.friends, id)) continue;
    std::erase(c.friends, id);
    auto w = watchers_.find(id);
    std::erase(w->second, &c);
    // Empty lists are erased, so that ids nobody watches take no room.
    if (w->second.empty()) watchers_.erase(w);
  }
  sendOk(*c.peer, r);
}

// ---- shared steps

void ChatCore::goOffline(ChatConnection& c) {
  // The connection stops watching before its own status is announced, so a client that lists
  // itself as a friend gets no update about its own leaving.
  for (const std::string& id : c.friends) {
    auto w = watchers_.find(id);
    std::erase(w->second, &c);
    if (w->second.empty()) watchers_.erase(w);
  }
  c.friends.clear();
  if (c.userId.empty()) return;
  auto me = online_.find(c.userId);
  // The entry is erased only while it points to this connection, so that another connection of the
  // same user stays reachable.
  const bool current = me != online_.end() && me->second == &c;
  if (current) online_.erase(me);
  if (options_.shared) {
    if (current) options_.shared->offline(c.userId, c.status != 0);
    c.status = 0;
    c.statusMessage.clear();
    return;
  }
  // A user whose status was 0 looked offline already, so nothing is sent. The fields are cleared
  // first because announceStatus reads them from the connection.
  if (c.status != 0) {
    c.status = 0;
    c.statusMessage.clear();
    announceStatus(c);
  }
}

void ChatCore::announceStatus(const ChatConnection& c) { statusChanged(c.userId, {c.status, c.statusMessage}); }

Frame ChatCore::statusFrame(std::string_view userId) const {
  // Status 0 stands for a user found nowhere. A connection on this node takes precedence, and the
  // shared presence is asked only when there is none.
  json::object body{{"userId", userId}, {"status", 0}};
  if (auto it = online_.find(std::string(userId)); it != online_.end()) {
    body["status"] = it->second->status;
    if (!it->second->statusMessage.empty()) body["message"] = it->second->statusMessage;
  } else if (options_.shared) {
    if (auto elsewhere = options_.shared->statusOf(userId)) {
      body["status"] = elsewhere->status;
      if (!elsewhere->message.empty()) body["message"] = elsewhere->message;
    }
  }
  return pushFrame(ChatPush::StatusUpdate, body);
}

void ChatCore::statusChanged(std::string_view userId, const PresenceStatus& status) {
  auto w = watchers_.find(std::string(userId));
  if (w == watchers_.end()) return;
  json::object body{{"userId", userId}, {"status", status.status}};
  if (!status.message.empty()) body["message"] = status.message;
  // Built once and sent to every watcher that is not closing.
  const Frame frame = pushFrame(ChatPush::StatusUpdate, body);
  for (ChatConnection* watcher : w->second) {
    if (!watcher->closing) watcher->peer->send(frame);
  }
}

void ChatCore::privateMessageArrived(std::string_view to, std::string_view sender, std::string_view message) {
  auto target = online_.find(std::string(to));
  if (target == online_.end() || target->second->closing) return;
  target->second->peer->send(pushFrame(ChatPush::PrivateMessage, {{"sender", sender}, {"message", message}}));
}

void ChatCore::signedInElsewhere(std::string_view userId, std::uint64_t connection) {
  auto it = online_.find(std::string(userId));
  // The serial guards a newer sign-in here: if connection 7 has been replaced by 9, a late notice
  // about 7 must not end 9.
  if (it == online_.end() || it->second->serial != connection || it->second->closing) return;
  drop(*it->second, "signed in elsewhere");
}

void ChatCore::drop(ChatConnection& c, std::string_view reason) {
  log_.info("chat: " + who(c) + " dropped: " + std::string(reason));
  // Set before the close, so that detach finds the offline step done. The connection object is not
  // removed here but in detach, so the caller's reference stays valid until then.
  c.closing = true;
  goOffline(c);
  c.peer->close(reason);
}

}  // namespace server
