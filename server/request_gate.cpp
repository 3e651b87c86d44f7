/*
 * Turns a client's frame into a request that a handler may run, and builds the frames that go
 * back. Admission decodes, looks up the operation and checks the body in that order; the first
 * failure ends it with a refusal and a null spec. Answers go to one peer as text, while pushes
 * become a shared Frame for many receivers. The body readers are meant for a body that passed
 * admission and turn a missing field into an empty value, nullopt or the caller's fallback.
 */
#include "server/request_gate.h"

#include <boost/json/value.hpp>

#include "protocol/limits.h"

namespace server {
namespace json = boost::json;
using protocol::ErrorCode;

Admission admitRequest(protocol::Service service, std::string_view frame, json::storage_ptr storage) {
  auto decoded = protocol::decodeRequest(frame, protocol::kMaxFrameBytes, std::move(storage));
  if (!decoded) {
    Admission refused;
    refused.refusal = decoded.error();
    return refused;
  }
  Admission a{std::move(decoded.value()), nullptr, std::nullopt};  // constructed: the body keeps its storage
  const protocol::OperationSpec* spec = protocol::findOperation(service, a.request.op);
  if (spec == nullptr) {
    // The decoded request stays in the result, so an error answer can still carry the client's id.
    a.refusal = protocol::Error{ErrorCode::UnknownOp, "no operation of that name here"};
    return a;
  }
  if (auto err = protocol::checkRequest(*spec, a.request.body)) {
    a.refusal = std::move(err);
    return a;
  }
  // Set last, so a non-null spec means that all three checks passed.
  a.spec = spec;
  return a;
}

void sendOk(Peer& peer, const protocol::Request& request, const json::object& body) {
  if (request.id == 0) return;
  peer.sendText(protocol::encodeOk(request.id, body));
}

void sendError(Peer& peer, const protocol::Request& request, ErrorCode code, std::string_view message) {
  peer.sendText(protocol::encodeError(request.id, protocol::errorCodeName(code), message));
}

Frame pushFrame(protocol::RoomsPush push, const json::object& body) {
  return makeFrame(protocol::encodePush(protocol::push(push).name, body));
}

Frame pushFrame(protocol::ChatPush push, const json::object& body) {
  return makeFrame(protocol::encodePush(protocol::push(push).name, body));
}

Frame eventPushFrame(std::int64_t code, std::int64_t sender, const json::value* content) {
  return makeFrame(
      protocol::encodeEventPush(protocol::push(protocol::RoomsPush::Event).name, code, sender, content));
}

// The view points into the body's own string, so it must not outlive the body or a change to that
// field.
std::string_view bodyText(const json::object& body, std::string_view key) {
  const json::value* v = body.if_contains(key);
  if (v == nullptr || !v->is_string()) return {};
  return v->get_string();
}

// Nullopt keeps an absent flag apart from an explicit false; Room::setFlags takes such optionals
// and leaves an absent flag as it was.
std::optional<bool> bodyBool(const json::object& body, std::string_view key) {
  const json::value* v = body.if_contains(key);
  if (v == nullptr || !v->is_bool()) return std::nullopt;
  return v->get_bool();
}

std::int64_t bodyInt(const json::object& body, std::string_view key, std::int64_t fallback) {
  const json::value* v = body.if_contains(key);
  if (v == nullptr) return fallback;
  if (v->is_int64()) return v->get_int64();
  if (v->is_uint64()) return static_cast<std::int64_t>(v->get_uint64());
  return fallback;
}

double bodyNumber(const json::object& body, std::string_view key, double fallback) {
  const json::value* v = body.if_contains(key);
  if (v == nullptr) return fallback;
  if (v->is_double()) return v->get_double();
  // A number written as 5 is parsed as an integer, not a double, so it is read through bodyInt and
  // comes back as 5.0.
  return static_cast<double>(bodyInt(body, key, 0));
}

const json::object& bodyObject(const json::object& body, std::string_view key) {
  // Static, because a reference is returned: an absent field yields this shared empty object
  // instead of a dangling temporary.
  static const json::object kEmpty;
  const json::value* v = body.if_contains(key);
  return v != nullptr && v->is_object() ? v->get_object() : kEmpty;
}

}  // namespace server
