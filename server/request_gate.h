#pragma once

#include <boost/json/object.hpp>
#include <boost/json/storage_ptr.hpp>
#include <cstdint>
#include <optional>
#include <string_view>

#include "protocol/envelope.h"
#include "protocol/operations.h"
#include "server/peer.h"

namespace server {

// A frame as a request a handler may run: decoded, of a known operation, its body of the right shape.
struct Admission {
  protocol::Request request;                      // as far as it could be read (id 0 when unknown)
  const protocol::OperationSpec* spec = nullptr;  // set when admitted
  std::optional<protocol::Error> refusal;         // set when not
};

// Checks one client frame against its service's operation table, where its name is looked up once;
// the body lives in storage.
Admission admitRequest(protocol::Service service, std::string_view frame, boost::json::storage_ptr storage);

// Answers a request: success only when the client gave an id, failure always ("re":0 without id).
void sendOk(Peer& peer, const protocol::Request& request, const boost::json::object& body = {});
void sendError(Peer& peer, const protocol::Request& request, protocol::ErrorCode code,
               std::string_view message);

// A push frame, encoded once for any number of receivers.
Frame pushFrame(protocol::RoomsPush push, const boost::json::object& body = {});
Frame pushFrame(protocol::ChatPush push, const boost::json::object& body = {});
// The push of a raised event from sender; content null when absent.
Frame eventPushFrame(std::int64_t code, std::int64_t sender, const boost::json::value* content);

// Fields of a body already checked against its shape, with what absence means.
std::string_view bodyText(const boost::json::object& body, std::string_view key);  // empty
std::optional<bool> bodyBool(const boost::json::object& body, std::string_view key);
std::int64_t bodyInt(const boost::json::object& body, std::string_view key, std::int64_t fallback);
double bodyNumber(const boost::json::object& body, std::string_view key, double fallback);
const boost::json::object& bodyObject(const boost::json::object& body, std::string_view key);  // empty

}  // namespace server
