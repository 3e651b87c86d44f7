#pragma once

#include <boost/json/object.hpp>
#include <boost/json/storage_ptr.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "protocol/flat_body.h"
#include "protocol/limits.h"
#include "protocol/result.h"

namespace protocol {

// The three frame kinds on every path:
//   request  {"op":"JoinRandomRoom","id":7,"body":{...}}                  client -> server
//   reply    {"re":7,"ok":true,"body":{...}}                              server -> client
//            {"re":7,"ok":false,"error":{"code":"ROOM_FULL","message":"Game full"}}
//   push     {"ev":"PlayerEntered","body":{...}}                          server -> client
// A request without "id" (id 0 here) wants no answer on success; a failure that cannot be tied to a
// request id is answered with "re":0. Requests on /backend may carry "session" (the session ticket).

struct Request {
  std::string op;
  std::int64_t id = 0;
  boost::json::object body;
  std::string session;
};

struct Reply {
  std::int64_t re = 0;
  bool ok = true;
  boost::json::object body;  // on success
  std::string code;          // on failure: the wire name of an ErrorCode, kept as read
  std::string message;       // on failure
};

struct Push {
  std::string ev;
  boost::json::object body;
};

using ServerFrame = std::variant<Reply, Push>;

// Encoding (never fails; the result is one frame's text)
std::string encodeRequest(const Request& request);
// A request with a flat body, written without a JSON object: the text encodeRequest gives for the
// same fields as an object.
std::string encodeRequest(std::string_view op, std::int64_t id, const FlatBody& body);
std::string encodeReply(const Reply& reply);
std::string encodeOk(std::int64_t re, const boost::json::object& body);
// code: a wire name; the client's transports also answer with codes of their own ("DISCONNECTED").
std::string encodeError(std::int64_t re, std::string_view code, std::string_view message);
std::string encodeError(std::int64_t re, ErrorCode code, std::string_view message);
std::string encodeError(std::int64_t re, const Error& error);
std::string encodePush(std::string_view ev, const boost::json::object& body);
// A raised event's push: the text encodePush writes for the body {"code":code,"sender":sender,
// "content":content} (null when content is absent), without building that body, as the relay
// writes one for every event.
std::string encodeEventPush(std::string_view ev, std::int64_t code, std::int64_t sender,
                            const boost::json::value* content);

// Decoding of outside input: never throws; a refusal names what was wrong.
// The request body lives in `storage` (default: the heap).
Result<Request> decodeRequest(std::string_view frame, std::size_t maxBytes = kMaxFrameBytes,
                              boost::json::storage_ptr storage = {});
Result<ServerFrame> decodeServerFrame(std::string_view frame, std::size_t maxBytes = kMaxServerFrameBytes);
// A JSON object of at most maxBytes, e.g. an HTTP request body.
Result<boost::json::object> decodeObject(std::string_view text, std::size_t maxBytes,
                                         boost::json::storage_ptr storage = {});

}  // namespace protocol
