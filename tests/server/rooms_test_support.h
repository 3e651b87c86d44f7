#pragma once

// Doubles and a harness for driving the rooms and chat cores on a virtual clock.

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/envelope.h"
#include "server/backend_port.h"
#include "server/chat/chat_core.h"
#include "server/peer.h"
#include "server/rooms/rooms_core.h"
#include "server/server_log.h"
#include "server/timer_queue.h"

namespace server::test {

namespace json = boost::json;

inline constexpr const char* kAppId = "rooms-app";
inline constexpr const char* kChatAppId = "chat-app";
inline constexpr const char* kVersion = "1.0_test";

// Accepts "good:<userId>" as the token of userId; "expired:<userId>" is refused as expired.
class FakeBackend : public BackendPort {
 public:
  static std::string tokenFor(const std::string& userId) { return "good:" + userId; }

  BackendReply call(std::string_view op, const json::object& body, std::string_view session) override {
    if (op == "Echo") return {true, json::object{{"body", body}, {"session", session}}, {}, {}};
    return {false, {}, protocol::ErrorCode::UnknownOp, "no such backend operation"};
  }
  bool verifyRoomToken(std::string_view userId, std::string_view token, std::string* why) const override {
    if (token == "good:" + std::string(userId)) return true;
    if (why != nullptr)
      *why = token.starts_with("expired:") ? "token expired" : "token not valid for this user";
    return false;
  }
};

// Records what a core sends to one client.
class RecordingPeer : public Peer {
 public:
  void send(const Frame& frame) override { frames.push_back(*frame); }
  void close(std::string_view reason) override { closedWith = std::string(reason); }

  std::vector<protocol::Reply> replies() const {
    std::vector<protocol::Reply> out;
    for (const std::string& f : frames) {
      auto d = protocol::decodeServerFrame(f);
      if (d && std::holds_alternative<protocol::Reply>(d.value()))
        out.push_back(std::get<protocol::Reply>(d.value()));
    }
    return out;
  }
  // Bodies of the pushes named ev, in order.
  std::vector<json::object> pushes(std::string_view ev) const {
    std::vector<json::object> out;
    for (const std::string& f : frames) {
      auto d = protocol::decodeServerFrame(f);
      if (d && std::holds_alternative<protocol::Push>(d.value()) &&
          std::get<protocol::Push>(d.value()).ev == ev) {
        out.push_back(std::get<protocol::Push>(d.value()).body);
      }
    }
    return out;
  }
  // Names of every push and "reply" for replies, in order.
  std::vector<std::string> kinds() const {
    std::vector<std::string> out;
    for (const std::string& f : frames) {
      auto d = protocol::decodeServerFrame(f);
      if (!d) {
        out.push_back("undecodable");
      } else if (std::holds_alternative<protocol::Reply>(d.value())) {
        out.push_back("reply");
      } else {
        out.push_back(std::get<protocol::Push>(d.value()).ev);
      }
    }
    return out;
  }

  std::vector<std::string> frames;
  std::optional<std::string> closedWith;
};

struct TestClient {
  RecordingPeer peer;
  ClientSlot* slot = nullptr;
  bool attached = true;
};

// One core of type Core (RoomsCore or ChatCore) with clients, all on one virtual clock.
template <class Core>
class Harness {
 public:
  // shared: the rooms of other nodes, for a rooms core that is one of several.
  explicit Harness(SharedRooms* shared = nullptr) : core_(makeCore(shared)) {}
  ~Harness() {
    for (auto& c : clients_) {
      if (c->attached) core_->detach(*c->slot);
    }
  }

  Core& core() { return *core_; }
  TimerQueue& timers() { return timers_; }
  ServerLog& log() { return log_; }
  FakeBackend& backend() { return backend_; }

  TestClient& connect() {
    clients_.push_back(std::make_unique<TestClient>());
    TestClient& c = *clients_.back();
    c.slot = &core_->attach(c.peer);
    return c;
  }
  void disconnect(TestClient& c) {
    core_->detach(*c.slot);
    c.attached = false;
  }

  // A connected, authenticated client whose recorded frames are cleared.
  TestClient& signIn(const std::string& userId, const std::string& version = kVersion) {
    TestClient& c = connect();
    const protocol::Reply r = call(c, "Authenticate", authBody(userId, version));
    EXPECT_TRUE(r.ok) << r.code << " " << r.message;
    c.peer.frames.clear();
    return c;
  }
  json::object authBody(const std::string& userId, const std::string& version = kVersion) const {
    json::object b{{"appId", appId()},
                   {"gameVersion", version},
                   {"userId", userId},
                   {"username", userId},
                   {"Token", FakeBackend::tokenFor(userId)}};
    return b;
  }

  // Sends a request with a fresh id and returns its reply (a failed reply when none came).
  protocol::Reply call(TestClient& c, std::string_view op, const json::object& body = {}) {
    const std::int64_t id = nextId_++;
    core_->receive(*c.slot, protocol::encodeRequest({std::string(op), id, body, {}}));
    for (const protocol::Reply& r : c.peer.replies()) {
      if (r.re == id) return r;
    }
    return {id, false, {}, "NO_REPLY", "no reply"};
  }
  void sendRaw(TestClient& c, std::string_view frame) { core_->receive(*c.slot, frame); }

 private:
  std::unique_ptr<Core> makeCore([[maybe_unused]] SharedRooms* shared) {
    if constexpr (std::is_same_v<Core, RoomsCore>) {
      return std::make_unique<RoomsCore>(timers_, backend_, log_,
                                         RoomsCore::Options{kAppId, std::chrono::seconds(60), 7, shared});
    } else {
      return std::make_unique<ChatCore>(backend_, log_, ChatCore::Options{kChatAppId});
    }
  }
  static std::string appId() {
    if constexpr (std::is_same_v<Core, RoomsCore>) return kAppId;
    return kChatAppId;
  }

  TimerQueue timers_;
  ServerLog log_;
  FakeBackend backend_;
  std::unique_ptr<Core> core_;
  std::list<std::unique_ptr<TestClient>> clients_;
  std::int64_t nextId_ = 1;
};

using RoomsHarness = Harness<RoomsCore>;
using ChatHarness = Harness<ChatCore>;

inline std::chrono::microseconds seconds(double s) {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(s));
}

}  // namespace server::test
