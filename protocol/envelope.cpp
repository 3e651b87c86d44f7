#include "protocol/envelope.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <charconv>
#include <exception>

#include "protocol/flat_frame.h"

namespace protocol {
namespace json = boost::json;
namespace {

constexpr std::size_t kEncodeBufferBytes = 2048;
// Room for the common frame at once, so that writing one seldom grows its text.
constexpr std::size_t kFrameStartBytes = 128;

Error badFrame(std::string message) { return {ErrorCode::BadFrame, std::move(message)}; }

void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  out += text;
  out += '"';
}

// A JSON string of text, quoted and escaped. Names and ids need no escape: such a text is copied
// between quotes as the serialiser would write it, without making a serialiser.
void appendText(std::string& out, std::string_view text) {
  if (!isPlainText(text)) {
    out += json::serialize(json::string_view(text.data(), text.size()));
    return;
  }
  appendQuoted(out, text);
}

template <class Integer>
void appendInteger(std::string& out, Integer n) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}

// A value as the serialiser writes it: a scalar written directly, any other serialised.
void appendValue(std::string& out, const json::value& v) {
  switch (v.kind()) {
    case json::kind::int64:
      appendInteger(out, v.get_int64());
      return;
    case json::kind::uint64:
      appendInteger(out, v.get_uint64());
      return;
    case json::kind::bool_:
      out += v.get_bool() ? "true" : "false";
      return;
    case json::kind::null:
      out += "null";
      return;
    case json::kind::string:
      appendText(out, v.get_string());
      return;
    default:
      out += json::serialize(v);
  }
}

// A flat body as the serialiser writes the same fields as an object: in their order, without spaces.
void appendFields(std::string& out, const FlatBody& body) {
  using K = FlatValue::Kind;
  out += '{';
  for (const FlatField& f : body) {
    if (&f != body.begin()) out += ',';
    appendText(out, f.key);
    out += ':';
    switch (f.value.kind) {
      case K::Int:
        appendInteger(out, f.value.number);
        break;
      case K::Text:
        appendText(out, f.value.text);
        break;
      case K::True:
        out += "true";
        break;
      case K::False:
        out += "false";
        break;
      case K::Null:
        out += "null";
        break;
    }
  }
  out += '}';
}

// A body as the serialiser writes it. Most bodies are flat, and are written field by field
// without making a serialiser; any other is serialised.
void appendBody(std::string& out, const json::object& body) {
  FlatBody flat;
  if (flat.view(body)) {
    appendFields(out, flat);
  } else {
    out += json::serialize(body);
  }
}

// A JSON object from text, or why not. Parsing allocates, so a failed allocation is reported
// rather than thrown.
Result<json::object> parseObject(std::string_view text, std::size_t maxBytes, json::storage_ptr storage) {
  if (text.size() > maxBytes) {
    return Error{ErrorCode::FrameTooLarge, "frame of " + std::to_string(text.size()) +
                                               " bytes exceeds the limit of " + std::to_string(maxBytes)};
  }
  json::parse_options options;
  options.max_depth = kMaxJsonDepth;
  boost::system::error_code ec;
  json::value v(storage);  // in the same storage, so that taking the parse's result copies nothing
  try {
    v = json::parse(json::string_view(text.data(), text.size()), ec, std::move(storage), options);
  } catch (const std::exception&) {
    return Error{ErrorCode::Internal, "out of memory while parsing"};
  }
  if (ec) return badFrame("not valid JSON: " + ec.message());
  if (!v.is_object()) return badFrame("a frame must be a JSON object");
  return std::move(v.get_object());
}

// The integer in v when it is one within [lo, hi].
bool readInt(const json::value& v, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
  if (v.is_int64()) {
    out = v.get_int64();
  } else if (v.is_uint64() && v.get_uint64() <= static_cast<std::uint64_t>(hi)) {
    out = static_cast<std::int64_t>(v.get_uint64());
  } else {
    return false;
  }
  return out >= lo && out <= hi;
}

bool readName(const json::object& o, std::string_view key, std::string& out) {
  const json::value* v = o.if_contains(key);
  if (v == nullptr || !v->is_string()) return false;
  const json::string& s = v->get_string();
  if (s.empty() || s.size() > kMaxFrameNameBytes) return false;
  out.assign(s.data(), s.size());
  return true;
}

std::optional<Error> readBody(json::object& o, json::object& out) {
  json::value* body = o.if_contains("body");
  if (body == nullptr) return std::nullopt;
  if (!body->is_object()) return badFrame("\"body\" must be an object");
  out = std::move(body->get_object());
  return std::nullopt;
}

Result<ServerFrame> decodeReply(json::object& o) {
  Reply reply;
  for (const auto& kv : o) {
    if (kv.key() != "re" && kv.key() != "ok" && kv.key() != "body" && kv.key() != "error") {
      return badFrame("unexpected field in reply");
    }
  }
  if (!readInt(o.at("re"), 0, kMaxFrameId, reply.re)) return badFrame("\"re\" must be an integer id");
  const json::value* ok = o.if_contains("ok");
  if (ok == nullptr || !ok->is_bool()) return badFrame("\"ok\" must be true or false");
  reply.ok = ok->get_bool();
  if (reply.ok) {
    if (o.contains("error")) return badFrame("a successful reply carries no \"error\"");
    if (auto err = readBody(o, reply.body)) return *err;
    return ServerFrame(std::move(reply));
  }
  const json::value* error = o.if_contains("error");
  if (error == nullptr || !error->is_object()) return badFrame("a failed reply needs an \"error\" object");
  const json::value* code = error->get_object().if_contains("code");
  const json::value* message = error->get_object().if_contains("message");
  if (code == nullptr || !code->is_string() || code->get_string().empty() ||
      code->get_string().size() > kMaxFrameNameBytes) {
    return badFrame("\"error.code\" must be a short text");
  }
  if (message == nullptr || !message->is_string()) return badFrame("\"error.message\" must be a text");
  reply.code = code->get_string();
  reply.message = message->get_string();
  return ServerFrame(std::move(reply));
}

Result<ServerFrame> decodePush(json::object& o) {
  Push push;
  for (const auto& kv : o) {
    if (kv.key() != "ev" && kv.key() != "body") return badFrame("unexpected field in push");
  }
  if (!readName(o, "ev", push.ev)) return badFrame("\"ev\" must be a short non-empty text");
  if (auto err = readBody(o, push.body)) return *err;
  return ServerFrame(std::move(push));
}

std::string startFrame(std::string_view opening) {
  std::string out;
  out.reserve(kFrameStartBytes);
  out += opening;
  return out;
}

// A request's text up to its body: {"op":<op>, then "id":<id> when there is one, then "body":
std::string startRequest(std::string_view op, std::int64_t id) {
  std::string out = startFrame(R"({"op":)");
  appendText(out, op);
  if (id != 0) {
    out += R"(,"id":)";
    appendInteger(out, id);
  }
  out += R"(,"body":)";
  return out;
}

}  // namespace

// Requests, answers and pushes are written out piece by piece: the same text as serialising an
// object of their fields in this order, without first copying the body into one (every relayed
// event is a request, an answer and a push).
std::string encodeRequest(const Request& request) {
  std::string out = startRequest(request.op, request.id);
  appendBody(out, request.body);
  if (!request.session.empty()) {
    out += R"(,"session":)";
    appendText(out, request.session);
  }
  out += '}';
  return out;
}

std::string encodeRequest(std::string_view op, std::int64_t id, const FlatBody& body) {
  std::string out = startRequest(op, id);
  appendFields(out, body);
  out += '}';
  return out;
}

std::string encodeReply(const Reply& reply) {
  if (reply.ok) return encodeOk(reply.re, reply.body);
  return encodeError(reply.re, reply.code, reply.message);
}

std::string encodeOk(std::int64_t re, const json::object& body) {
  std::string out = startFrame(R"({"re":)");
  appendInteger(out, re);
  out += R"(,"ok":true,"body":)";
  appendBody(out, body);
  out += '}';
  return out;
}

// An error is rare: assembled as an object in a buffer on the stack, so that it costs one
// allocation, the text.
std::string encodeError(std::int64_t re, std::string_view code, std::string_view message) {
  unsigned char buffer[kEncodeBufferBytes];
  json::monotonic_resource arena(buffer, sizeof buffer);
  json::object o(&arena);
  o["re"] = re;
  o["ok"] = false;
  o["error"] = json::object{{"code", code}, {"message", message}};
  return json::serialize(o);
}

std::string encodeError(std::int64_t re, ErrorCode code, std::string_view message) {
  return encodeError(re, errorCodeName(code), message);
}

std::string encodeError(std::int64_t re, const Error& error) {
  return encodeError(re, error.code, error.message);
}

std::string encodePush(std::string_view ev, const json::object& body) {
  std::string out = startFrame(R"({"ev":)");
  appendText(out, ev);
  out += R"(,"body":)";
  appendBody(out, body);
  out += '}';
  return out;
}

std::string encodeEventPush(std::string_view ev, std::int64_t code, std::int64_t sender,
                            const json::value* content) {
  std::string out = startFrame(R"({"ev":)");
  appendText(out, ev);
  out += R"(,"body":{"code":)";
  appendInteger(out, code);
  out += R"(,"sender":)";
  appendInteger(out, sender);
  out += R"(,"content":)";
  if (content == nullptr) {
    out += "null";
  } else {
    appendValue(out, *content);
  }
  out += "}}";
  return out;
}

// A client request. Only "op", "id", "body" and "session" may appear; "id", when present, is a
// positive integer so that "re":0 stays free for failures that belong to no request. Most are read
// by the quick reader.
Result<Request> decodeRequest(std::string_view frame, std::size_t maxBytes, json::storage_ptr storage) {
  if (frame.size() <= maxBytes) {
    if (auto flat = readFlatRequest(frame, storage)) return std::move(*flat);
  }
  auto parsed = parseObject(frame, maxBytes, std::move(storage));
  if (!parsed) return parsed.error();
  json::object& o = parsed.value();
  Request request{
      .op = {}, .id = 0, .body = json::object(o.storage()), .session = {}};  // body in the caller's storage
  for (const auto& kv : o) {
    if (kv.key() != "op" && kv.key() != "id" && kv.key() != "body" && kv.key() != "session") {
      return badFrame("unexpected field in request");
    }
  }
  if (!readName(o, "op", request.op)) return badFrame("\"op\" must be a short non-empty text");
  if (const json::value* id = o.if_contains("id");
      id != nullptr && !readInt(*id, 1, kMaxFrameId, request.id)) {
    return badFrame("\"id\" must be a positive integer");
  }
  if (auto err = readBody(o, request.body)) return *err;
  if (const json::value* s = o.if_contains("session")) {
    if (!s->is_string() || s->get_string().size() > kMaxTokenBytes)
      return badFrame("\"session\" must be a text");
    request.session = s->get_string();
  }
  return request;
}

// A frame from the server: a reply when it has "re", a push when it has "ev". Most are read by
// the quick reader.
Result<ServerFrame> decodeServerFrame(std::string_view frame, std::size_t maxBytes) {
  if (frame.size() <= maxBytes) {
    if (auto flat = readFlatServerFrame(frame)) return std::move(*flat);
  }
  auto parsed = parseObject(frame, maxBytes, {});
  if (!parsed) return parsed.error();
  json::object& o = parsed.value();
  if (o.contains("re")) return decodeReply(o);
  if (o.contains("ev")) return decodePush(o);
  return badFrame("a server frame has \"re\" or \"ev\"");
}

Result<json::object> decodeObject(std::string_view text, std::size_t maxBytes, json::storage_ptr storage) {
  return parseObject(text, maxBytes, std::move(storage));
}

}  // namespace protocol
