/*
 * Sends chat operations over a RequestChannel and hands their outcomes back through a queue.
 * Replies, pushes and a closed channel change connected_ as soon as they arrive, but the callbacks
 * and listener notifications they lead to are stored as closures in inbox_ and run in service().
 * The channel, presence and message operations share call(), while connect() makes its own request
 * because its reply also decides the connection state.
 */
#include "services/chat_client.h"

#include <boost/json/array.hpp>

#include "engine/device.h"
#include "engine/log.h"
#include "protocol/handler_table.h"

namespace services {
namespace json = boost::json;
using protocol::ChatOp;
using protocol::ChatPush;

// onPush indexes this table with the push's id, so a new kind of push needs both a handler and an
// entry here.
const std::array<ChatClient::PushHandler, protocol::kChatPushes> ChatClient::kPushHandlers =
    protocol::bindHandlers<ChatPush, PushHandler>({
        {ChatPush::StatusUpdate, &ChatClient::onStatusUpdate},
        {ChatPush::PrivateMessage, &ChatClient::onPrivateMessage},
    });

namespace {

json::array toArray(const std::vector<std::string>& texts) {
  json::array a;
  for (const std::string& t : texts) a.emplace_back(t);
  return a;
}

// The list must be an array of strings: get_array and get_string do not check the kind in the way
// as_array and as_string do.
std::vector<std::string> readTexts(const json::value& list) {
  std::vector<std::string> out;
  for (const json::value& v : list.get_array()) out.emplace_back(v.get_string());
  return out;
}

}  // namespace

ChatClient::ChatClient(engine::Device& device, Transport& transport)
    : device_(device),
      channel_(device, transport, protocol::Service::Chat,
               {[this](const protocol::PushSpec& spec, const RequestChannel::PushBody& body) {
                  onPush(spec, body);
                },
                [this](const std::string& reason) { onClosed(reason); }}) {}

// ---- connection

void ChatClient::connect(const std::string& appId, const std::string& gameVersion, const CustomAuth& auth,
                         DoneCallback ok, ErrorCallback err) {
  // A connect on an open channel replaces it. Clearing connected_ here keeps isConnected() from
  // reporting the old session while the new authentication is still pending.
  if (channel_.isOpen()) {
    channel_.close();
    connected_ = false;
  }
  // Done before the channel opens, so the log has been given the token before any request carries
  // it.
  device_.log().registerSecret(auth.token);
  channel_.open();
  json::object body{{"appId", appId},
                    {"gameVersion", gameVersion},
                    {"userId", auth.userId},
                    {"username", auth.username},
                    {"Token", auth.token}};
  // The state changes when the answer arrives; the caller and listeners hear of it in service().
  channel_.request(protocol::operation(ChatOp::Authenticate), std::move(body),
                   [this, ok = std::move(ok), err = std::move(err)](const protocol::Reply& r) {
                     if (!r.ok) {
                       // A refused authentication leaves no half-open channel behind. The error is
                       // copied into the closure, since the reply is only a reference and err runs
                       // later.
                       channel_.close();
                       return deliver([err, e = serviceError(r)] {
                         if (err) err(e);
                       });
                     }
                     // Set on arrival, not on delivery, so isConnected() can already be true while
                     // ok and onConnected still wait in the inbox. Once service() runs, the
                     // caller's ok comes before the listeners.
                     connected_ = true;
                     deliver([this, ok] {
                       if (ok) ok();
                       listeners_.notify([](ChatListener& l) { l.onConnected(); });
                     });
                   });
}

void ChatClient::disconnect() {
  // Read before the flag is cleared. A connection that never finished authenticating has
  // connected_ false, so ending it queues no onDisconnected from here.
  const bool wasConnected = connected_;
  channel_.close();
  connected_ = false;
  if (wasConnected) notifyDisconnected("disconnected by the client");
}

void ChatClient::onClosed(const std::string& reason) {
  const bool wasConnected = connected_;
  connected_ = false;
  device_.log().info("Chat service disconnected: " + reason);
  // Only the loss of an authenticated connection is announced to listeners. When connected_ was
  // already false, the reason goes to the log and no further.
  if (wasConnected) notifyDisconnected(reason);
}

// Takes the cause by value and moves it into the closure, because the reason passed to onClosed is
// a reference and the notification runs in a later service().
void ChatClient::notifyDisconnected(std::string cause) {
  deliver([this, cause = std::move(cause)] {
    listeners_.notify([&cause](ChatListener& l) { l.onDisconnected(cause); });
  });
}

// Deliveries queued while servicing (a callback that sends again) wait for the next call.
void ChatClient::service() {
  // The queue is swapped out because a callback may push into inbox_, which could reallocate the
  // vector under a running loop. If three deliveries wait and the second one queues another, the
  // three run now and the fourth stays in inbox_.
  std::vector<Delivery> now;
  now.swap(inbox_);
  for (Delivery& d : now) d();
}

// ---- channels

void ChatClient::subscribe(const std::vector<std::string>& names, ResultCallback<std::vector<std::string>> ok,
                           ErrorCallback err) {
  channels(ChatOp::Subscribe, names, true, std::move(ok), std::move(err));
}

void ChatClient::unsubscribe(const std::vector<std::string>& names,
                             ResultCallback<std::vector<std::string>> ok, ErrorCallback err) {
  channels(ChatOp::Unsubscribe, names, false, std::move(ok), std::move(err));
}

// Shared by subscribe and unsubscribe, which differ in the operation sent and in the listener
// method chosen by the subscribed flag.
void ChatClient::channels(ChatOp op, const std::vector<std::string>& names, bool subscribed,
                          ResultCallback<std::vector<std::string>> ok, ErrorCallback err) {
  call(
      op, {{"channels", toArray(names)}},
      [this, subscribed, ok = std::move(ok)](const json::object& body) {
        // The caller and the listeners both get the names from the reply, not the ones requested,
        // so the two lists may differ.
        const std::vector<std::string> done = readTexts(body.at("channels"));
        if (ok) ok(done);
        listeners_.notify([&](ChatListener& l) {
          if (subscribed) {
            l.onSubscribed(done);
          } else {
            l.onUnsubscribed(done);
          }
        });
      },
      std::move(err));
}

// ---- presence and messages

void ChatClient::setOnlineStatus(int status, DoneCallback ok, ErrorCallback err) {
  call(
      ChatOp::SetStatus, {{"status", status}},
      [ok = std::move(ok)](const json::object&) {
        if (ok) ok();
      },
      std::move(err));
}

void ChatClient::sendPrivateMessage(const std::string& toUserId, const std::string& message,
                                    ResultCallback<bool> ok, ErrorCallback err) {
  call(
      ChatOp::SendPrivateMessage, {{"to", toUserId}, {"message", message}},
      [ok = std::move(ok)](const json::object& body) {
        // An undelivered message is still a successful call: ok runs with false, and err is kept
        // for a failed request.
        if (ok) ok(body.at("delivered").get_bool());
      },
      std::move(err));
}

void ChatClient::addFriends(const std::vector<std::string>& userIds, DoneCallback ok, ErrorCallback err) {
  call(
      ChatOp::AddFriends, {{"userIds", toArray(userIds)}},
      [ok = std::move(ok)](const json::object&) {
        if (ok) ok();
      },
      std::move(err));
}

void ChatClient::removeFriends(const std::vector<std::string>& userIds, DoneCallback ok, ErrorCallback err) {
  call(
      ChatOp::RemoveFriends, {{"userIds", toArray(userIds)}},
      [ok = std::move(ok)](const json::object&) {
        if (ok) ok();
      },
      std::move(err));
}

// ---- arrivals

void ChatClient::onPush(const protocol::PushSpec& spec, const RequestChannel::PushBody& body) {
  (this->*kPushHandlers[spec.id])(body);
}

void ChatClient::onStatusUpdate(const RequestChannel::PushBody& body) {
  const protocol::FlatBody& b = body.fields();
  // The fields are copied into owned values before queueing, because the push body is only a
  // reference and the closure runs after this handler has returned.
  std::string user(b.at("userId").text);
  const int status = static_cast<int>(b.at("status").number);
  deliver([this, user = std::move(user), status] {
    listeners_.notify([&](ChatListener& l) { l.onStatusUpdate(user, status); });
  });
}

void ChatClient::onPrivateMessage(const RequestChannel::PushBody& body) {
  const protocol::FlatBody& b = body.fields();
  std::string sender(b.at("sender").text);
  std::string message(b.at("message").text);
  deliver([this, sender = std::move(sender), message = std::move(message)] {
    listeners_.notify([&](ChatListener& l) { l.onPrivateMessage(sender, message); });
  });
}

// err may be empty and is checked before use, but done is called unchecked, so it must hold a
// function. The operations here meet this by passing a lambda that tests the caller's own ok
// inside.
void ChatClient::call(ChatOp op, json::object body, std::function<void(const json::object&)> done,
                      ErrorCallback err) {
  channel_.request(protocol::operation(op), std::move(body),
                   [this, done = std::move(done), err = std::move(err)](const protocol::Reply& r) {
                     if (!r.ok) {
                       return deliver([err, e = serviceError(r)] {
                         if (err) err(e);
                       });
                     }
                     // The closure takes its own copy of the body, since the reply is a reference
                     // and done reads the fields during a later service().
                     deliver([done, body = r.body] { done(body); });
                   });
}

}  // namespace services
