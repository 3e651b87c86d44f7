/*
 * Plays one member of a benchmark room over a WebSocket to /rooms. connect opens the socket,
 * onOpen sends Authenticate, and the room then has the client create or join. Incoming text passes
 * through onFrame, which parts pushes (they carry "ev") from replies; onReply matches a reply by
 * id to the authentication or entry request. Progress, arrivals and failures are reported to the
 * room, which decides what happens next.
 */
#include "bench/server/bench_client.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include "bench/server/bench_room.h"
#include "protocol/envelope.h"
#include "protocol/operations.h"

namespace bench {
namespace json = boost::json;

namespace {

// The view points into the object's own string and is valid only while that object lives; a
// missing key or another type gives an empty view.
std::string_view textOf(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  return v != nullptr && v->is_string() ? std::string_view(v->get_string()) : std::string_view();
}

// Boost.JSON parses 7 as an int64 but 7.0 as a double, so the first gives 7 and the second 0, as a
// missing key does.
std::int64_t intOf(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  return v != nullptr && v->is_int64() ? v->get_int64() : 0;
}

}  // namespace

BenchClient::BenchClient(BenchRoom& room, int seat, std::string customId)
    : room_(room), seat_(seat), customId_(std::move(customId)) {}

BenchClient::~BenchClient() { close(); }

void BenchClient::setCredentials(std::string userId, std::string token, std::int64_t expiresAt) {
  userId_ = std::move(userId);
  token_ = std::move(token);
  tokenExpiresAt_ = expiresAt;
}

void BenchClient::connect(boost::asio::io_context& io, const Target& target) {
  // Kept as a pointer and read again in onOpen, so the target must outlive the connection attempt.
  target_ = &target;
  // Both are reset because onPush reports the client as connected only when this connection is
  // authenticated and has no actor number yet.
  authenticated_ = false;
  actor_ = 0;
  if (ws_) ws_->close();
  ws_ = std::make_shared<WsConnection>(io, *this);
  ws_->open(target.endpoint, target.host, "/rooms");
}

// The custom authentication of the room service: user id, "username" and "Token".
void BenchClient::onOpen() {
  authId_ = request(protocol::RoomsOp::Authenticate, {{"appId", target_->appId},
                                                      {"gameVersion", target_->gameVersion},
                                                      {"userId", userId_},
                                                      {"username", userId_},
                                                      {"Token", token_},
                                                      {"nickname", customId_}});
}

// Private tables: entered by name, kept out of the lobby list.
void BenchClient::createRoom(std::string_view name, int maxPlayers) {
  enterId_ = request(protocol::RoomsOp::CreateRoom,
                     {{"name", name}, {"maxPlayers", maxPlayers}, {"isOpen", true}, {"isVisible", false}});
}

void BenchClient::joinRoom(std::string_view name) {
  enterId_ = request(protocol::RoomsOp::JoinRoom, {{"name", name}});
}

// The hot path builds its frame by hand; the driver's contents are plain ASCII without quotes.
void BenchClient::raiseEvent(int code, std::string_view content) {
  if (!ws_) return;
  std::string frame;
  frame.reserve(64 + content.size());
  // Nothing is escaped and no id is added: code 51 with content a;1 gives a body of
  // {"code":51,"content":"a;1"}.
  frame.append(R"({"op":"RaiseEvent","body":{"code":)").append(std::to_string(code));
  frame.append(R"(,"content":")").append(content).append("\"}}");
  ws_->send(std::move(frame));
}

void BenchClient::setProperty(std::string_view key, std::string_view value) {
  if (!ws_) return;
  std::string frame;
  frame.append(R"({"op":"SetRoomProperties","body":{"props":{")").append(key).append(R"(":")");
  frame.append(value).append("\"}}}");
  ws_->send(std::move(frame));
}

void BenchClient::close() {
  if (ws_) ws_->close();
  ws_.reset();
}

std::int64_t BenchClient::request(protocol::RoomsOp op, json::object body) {
  // Ids start at 1 and run on across reconnects, so they never repeat; one is used up even without
  // a connection to send on.
  const std::int64_t id = nextId_++;
  const std::string name(protocol::operation(op).name);
  if (ws_) ws_->send(protocol::encodeRequest({.op = name, .id = id, .body = std::move(body), .session = {}}));
  return id;
}

void BenchClient::onFrame(std::string_view text) {
  // Taken before parsing, so the time spent parsing does not shift the arrival time.
  const Clock::time_point at = Clock::now();
  // Parsing fills this stack buffer first and turns to the heap only when it runs out. The parsed
  // value is declared after the arena, so it is destroyed before it; references into it end with
  // this call.
  unsigned char buffer[4096];
  json::monotonic_resource arena(buffer, sizeof buffer);
  boost::system::error_code ec;
  json::value frame = json::parse(json::string_view(text.data(), text.size()), ec, &arena);
  if (ec || !frame.is_object()) return room_.clientFailed(seat_, "unreadable frame from the server", false);
  const json::object& o = frame.get_object();
  if (const json::value* ev = o.if_contains("ev"); ev != nullptr && ev->is_string()) {
    const json::value* body = o.if_contains("body");
    static const json::object kEmpty;
    return onPush(ev->get_string(), body != nullptr && body->is_object() ? body->get_object() : kEmpty, at);
  }
  onReply(o);
}

void BenchClient::onReply(const json::object& frame) {
  const std::int64_t re = intOf(frame, "re");
  const json::value* ok = frame.if_contains("ok");
  // Anything but a boolean true in "ok" counts as a refusal. One with no integer "re" is reported
  // as request 0.
  if (ok == nullptr || !ok->is_bool() || !ok->get_bool()) {
    const json::value* error = frame.if_contains("error");
    std::string why = "refused";
    if (error != nullptr && error->is_object()) {
      why = std::string(textOf(error->get_object(), "code")) + " " +
            std::string(textOf(error->get_object(), "message"));
    }
    return room_.clientFailed(seat_, "request " + std::to_string(re) + " refused: " + why, false);
  }
  const json::value* body = frame.if_contains("body");
  if (re == authId_) {
    authenticated_ = true;
  } else if (re == enterId_ && body != nullptr && body->is_object()) {
    actor_ = static_cast<int>(intOf(body->get_object(), "actor"));
    room_.clientJoined(seat_, actor_);
  }
}

void BenchClient::onPush(std::string_view ev, const json::object& body, Clock::time_point at) {
  using protocol::RoomsPush;
  const protocol::PushSpec* spec = protocol::findPush(protocol::Service::Rooms, ev);
  if (spec == nullptr) return;
  const auto push = static_cast<RoomsPush>(spec->id);
  if (push == RoomsPush::Event) {
    room_.metrics().delivery(at);
    const json::value* content = body.if_contains("content");
    const std::string_view text = content != nullptr && content->is_string() ? content->get_string() : "";
    return room_.eventArrived(seat_, static_cast<int>(intOf(body, "code")), text, at);
  }
  if (push == RoomsPush::RoomPropertiesChanged) {
    room_.metrics().delivery(at);
    const json::value* props = body.if_contains("props");
    if (props != nullptr && props->is_object()) room_.propsArrived(seat_, props->get_object(), at);
    return;
  }
  // Counts only after the reply to Authenticate; a push that arrives before it is dropped and not
  // remembered.
  if (push == RoomsPush::ConnectedToMaster && authenticated_ && actor_ == 0) room_.clientConnected(seat_);
}

void BenchClient::onClosed(std::string_view why) {
  // Dropped first, so that a room that closes its clients in response finds no connection here.
  ws_.reset();
  room_.clientFailed(seat_, "connection lost: " + std::string(why), true);
}

}  // namespace bench
