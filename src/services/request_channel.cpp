/*
 * Matches replies to requests over one transport and passes checked pushes to their handler.
 * admit() numbers a request and files its handler in pending_ before the frame is sent; onFrame()
 * reads what arrives and routes it to handleReply() or handlePush(). A handler may destroy the
 * channel, so code that carries on after calling one first tests alive_ through a weak pointer.
 * Replies made up inside request() or close() are posted to the device instead of being called
 * directly.
 */
#include "services/request_channel.h"

#include <utility>

#include "engine/device.h"
#include "engine/log.h"
#include "protocol/flat_frame.h"
#include "services/service_error.h"

namespace services {

namespace {

protocol::Reply failedReply(std::int64_t id, std::string code, std::string message) {
  protocol::Reply reply;
  reply.re = id;
  reply.ok = false;
  reply.code = std::move(code);
  reply.message = std::move(message);
  return reply;
}

}  // namespace

RequestChannel::RequestChannel(engine::Device& device, Transport& transport, protocol::Service service,
                               Events events)
    : device_(device),
      transport_(transport),
      service_(service),
      path_(protocol::servicePath(service)),
      events_(std::move(events)) {}

// The transport is only referenced, so it must outlive the channel.
RequestChannel::~RequestChannel() { transport_.close(); }

void RequestChannel::open() {
  if (!transport_.isOpen()) transport_.open(path_, *this);
}

void RequestChannel::close() {
  transport_.close();
  std::map<std::int64_t, Pending> pending;
  pending.swap(pending_);
  for (auto& [id, p] : pending) {
    postReply(std::move(p.onReply), failedReply(id, errc::Disconnected, "the connection was closed"));
  }
}

void RequestChannel::request(const protocol::OperationSpec& op, boost::json::object body,
                             ReplyHandler onReply, std::string session) {
  if (auto id = admit(op, std::move(onReply))) {
    transport_.send(
        protocol::encodeRequest({std::string(op.name), *id, std::move(body), std::move(session)}));
  }
}

void RequestChannel::requestFlat(const protocol::OperationSpec& op, const protocol::FlatBody& body,
                                 ReplyHandler onReply) {
  if (auto id = admit(op, std::move(onReply))) transport_.send(protocol::encodeRequest(op.name, *id, body));
}

std::optional<std::int64_t> RequestChannel::admit(const protocol::OperationSpec& op, ReplyHandler onReply) {
  // A refused request uses up an id too. Counting starts at 1, which leaves 0 for a reply that
  // answers no request.
  const std::int64_t id = nextId_++;
  if (!transport_.isOpen()) {
    postReply(std::move(onReply), failedReply(id, errc::NotConnected, "not connected to " + path_));
    return std::nullopt;
  }
  // Filed before the caller sends, so even an immediate reply finds its handler. The entry keeps
  // only a pointer to op, which must outlive the request.
  pending_.emplace(id, Pending{&op, std::move(onReply)});
  return id;
}

// Most frames are read in place by the quick reader; the others, and any it refuses, go to the
// full decoding. A push's body is handed over as flat fields whenever it is flat, however it was
// read, so that each handler reads it one way.
void RequestChannel::onFrame(std::string frame) {
  protocol::FlatFrame flat;
  if (frame.size() <= protocol::kMaxServerFrameBytes && protocol::readFlatFrame(frame, flat)) {
    if (flat.push) return handlePush(flat.ev, flat.body);
    // Marked as a success without a test, so this path relies on readFlatFrame refusing failed
    // replies.
    protocol::Reply reply{.re = flat.re, .ok = true, .body = flat.body.toObject(), .code = {}, .message = {}};
    return handleReply(reply);
  }
  auto decoded = protocol::decodeServerFrame(frame);
  if (!decoded) return ignored("a frame that is not a server frame: " + decoded.error().message);
  if (auto* reply = std::get_if<protocol::Reply>(&decoded.value())) return handleReply(*reply);
  const protocol::Push& push = std::get<protocol::Push>(decoded.value());
  // The frame and everything read from it end with this function, so a push handler must copy
  // whatever it keeps.
  if (protocol::FlatBody fields; fields.view(push.body)) return handlePush(push.ev, fields);
  handlePush(push.ev, push.body);
}

// A reply whose body does not have the operation's shape fails the call rather than handing the
// caller half a room.
void RequestChannel::handleReply(protocol::Reply& reply) {
  if (reply.re == 0) {
    return ignored("a refusal of no request: " + reply.code + " " + reply.message);
  }
  auto it = pending_.find(reply.re);
  if (it == pending_.end()) return ignored("a reply to no pending request");
  // Taken out before the handler runs, so a duplicate reply finds nothing and the handler may send
  // new requests. Only successful replies have their shape checked below.
  Pending pending = std::move(it->second);
  pending_.erase(it);
  if (reply.ok) {
    if (auto error = protocol::checkReply(*pending.op, reply.body)) {
      ignored("a " + std::string(pending.op->name) + " reply of the wrong shape: " + error->message);
      reply = failedReply(reply.re, errc::BadReply, "the service's answer could not be read");
    }
  }
  // This stays the last step: the handler may destroy the channel, so no member may be used after
  // it.
  if (pending.onReply) pending.onReply(reply);
}

template <class Body>
void RequestChannel::handlePush(std::string_view ev, const Body& body) {
  // The entry found in this service's table also gives the shape to check, so onPush receives only
  // bodies that passed.
  const protocol::PushSpec* spec = protocol::findPush(service_, ev);
  if (spec == nullptr) return ignored("an unknown push " + std::string(ev));
  if (auto error = protocol::checkFields(spec->body, body)) {
    return ignored("a " + std::string(ev) + " push of the wrong shape: " + error->message);
  }
  if (events_.onPush) events_.onPush(*spec, PushBody(body));
}

void RequestChannel::onClosed(std::string reason) {
  std::map<std::int64_t, Pending> pending;
  // Swapped out first, so requests made by these handlers enter an empty map and are not failed
  // with the old ones. The reason is a local copy and outlives the channel.
  pending.swap(pending_);
  std::weak_ptr<bool> alive = alive_;
  failPending(std::move(pending), errc::Disconnected, "the connection was lost: " + reason);
  if (alive.expired()) return;
  if (events_.onClosed) events_.onClosed(reason);
}

void RequestChannel::failPending(std::map<std::int64_t, Pending> pending, const char* code,
                                 const std::string& message) {
  // The map belongs to this call, so the loop can end cleanly if a handler destroys the channel;
  // the handlers left over are then dropped.
  std::weak_ptr<bool> alive = alive_;
  for (auto& [id, p] : pending) {
    if (alive.expired()) return;
    if (p.onReply) p.onReply(failedReply(id, code, message));
  }
}

void RequestChannel::postReply(ReplyHandler onReply, protocol::Reply reply) {
  if (!onReply) return;
  // Tested when the closure runs, not when it is posted, so a reply still queued when the channel
  // is destroyed is dropped.
  std::weak_ptr<bool> alive = alive_;
  device_.post([alive, onReply = std::move(onReply), reply = std::move(reply)] {
    if (!alive.expired()) onReply(reply);
  });
}

void RequestChannel::ignored(std::string_view why) {
  device_.log().warn("services: " + path_ + " ignored " + std::string(why));
}

}  // namespace services
