#pragma once

// The real service cores in this process and several phones talking to them through SimTransport,
// all on one virtual clock.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/device.h"
#include "engine/log.h"
#include "server/backend/backend_service.h"
#include "server/backend_port.h"
#include "server/chat/chat_core.h"
#include "server/in_process_endpoint.h"
#include "server/log.h"
#include "server/rooms/rooms_core.h"
#include "server/storage/sqlite_storage.h"
#include "server/timer_queue.h"
#include "services/backend_client.h"
#include "services/chat_client.h"
#include "services/room_client.h"
#include "services/sim_transport.h"
#include "support/test_device.h"

namespace services::test {

inline constexpr const char* kRoomsAppId = "rooms-app-id";
inline constexpr const char* kChatAppId = "chat-app-id";
inline constexpr const char* kGameVersion = "1.0_test";

// The backend service as the cores and the in-process endpoint reach it.
class BackendAdapter : public server::BackendPort {
 public:
  explicit BackendAdapter(server::BackendService& service) : service_(service) {}
  server::BackendAnswer call(std::string_view op, const boost::json::object& body,
                             std::string_view session) override {
    server::BackendReply r = service_.handle(op, body, session);
    return {r.ok, std::move(r.body), std::move(r.code), std::move(r.message)};
  }
  bool verifyRoomToken(std::string_view userId, std::string_view token, std::string* why) const override {
    return service_.verifyRoomToken(userId, token, why);
  }

 private:
  server::BackendService& service_;
};

// One phone: a device on virtual time with its three clients, each over its own link.
struct Phone {
  Phone(std::string name, std::uint64_t seed, protocol::Endpoint& endpoint, double latency)
      : dir(testing_support::TestDevice::freshDir(name)),
        device(std::make_unique<engine::Device>(options(name, seed, dir))),
        roomsLink(*device, endpoint, latency),
        chatLink(*device, endpoint, latency),
        backendLink(*device, endpoint, latency),
        rooms(*device, roomsLink, RoomSettings{kRoomsAppId, "eu", 0}),
        chat(*device, chatLink),
        backend(*device, backendLink) {}
  ~Phone() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void setLatency(double seconds) {
    roomsLink.setLatency(seconds);
    chatLink.setLatency(seconds);
    backendLink.setLatency(seconds);
  }
  engine::Log& log() { return device->log(); }

  static engine::Device::Options options(const std::string& name, std::uint64_t seed,
                                         const std::filesystem::path& dir) {
    engine::Device::Options o;
    o.name = name;
    o.dataDir = dir;
    o.seed = seed;
    return o;
  }

  std::filesystem::path dir;
  std::unique_ptr<engine::Device> device;
  SimTransport roomsLink;
  SimTransport chatLink;
  SimTransport backendLink;
  RoomClient rooms;
  ChatClient chat;
  BackendClient backend;
};

class SimWorld {
 public:
  static constexpr std::int64_t kStartUnixSeconds = 1'700'000'000;

  SimWorld()
      : dataDir_(testing_support::TestDevice::freshDir("server")),
        storage_(dataDir_),
        backend_(storage_, backendOptions(dataDir_), [this] { return kStartUnixSeconds + wholeSeconds(); }),
        port_(backend_),
        rooms_(timers_, port_, log_, {kRoomsAppId, std::chrono::seconds(60), 11}),
        chat_(port_, log_, {kChatAppId}),
        endpoint_(timers_, rooms_, chat_, port_) {}
  ~SimWorld() {
    while (!phones_.empty()) phones_.pop_back();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }

  Phone& addPhone(const std::string& name, double latency = 0.0) {
    phones_.push_back(std::make_unique<Phone>(name, 100 + phones_.size(), endpoint_, latency));
    return *phones_.back();
  }

  // Runs every phone and the cores together for `seconds` of virtual time.
  void run(double seconds) {
    const double end = now_ + seconds;
    while (now_ < end - 1e-12) {
      flushServer();
      double step = end - now_;
      for (auto& p : phones_) step = std::min(step, p->device->nextStep(step));
      if (auto due = timers_.nextDue()) step = std::min(step, toSeconds(*due) - now_);
      step = std::max(step, 1e-6);
      now_ += step;
      for (auto& p : phones_) p->device->runFrame(step);
      flushServer();
    }
  }
  // Runs until pred holds or maxSeconds passed; true if it held.
  bool runUntil(const std::function<bool()>& pred, double maxSeconds) {
    const double end = now_ + maxSeconds;
    while (!pred()) {
      if (now_ >= end - 1e-12) return false;
      run(std::min(1.0 / 60, end - now_));
    }
    return true;
  }

  double now() const { return now_; }
  server::RoomsCore& roomsCore() { return rooms_; }
  server::ChatCore& chatCore() { return chat_; }
  server::Log& serverLog() { return log_; }

 private:
  static server::BackendService::Options backendOptions(const std::filesystem::path& dir) {
    server::BackendService::Options o;
    o.dataDir = dir;
    o.tokenSecret = "sim-world-token-secret";
    return o;
  }
  static double toSeconds(server::TimerQueue::Duration d) { return std::chrono::duration<double>(d).count(); }
  std::int64_t wholeSeconds() const { return static_cast<std::int64_t>(std::floor(now_)); }
  void flushServer() {
    const auto t = std::chrono::microseconds(static_cast<std::int64_t>(std::llround(now_ * 1e6)));
    for (int pass = 0; pass < 100; ++pass) {
      timers_.advanceTo(t);
      auto due = timers_.nextDue();
      if (!due || *due > t) return;
    }
  }

  std::filesystem::path dataDir_;
  double now_ = 0;
  server::TimerQueue timers_;
  server::Log log_;
  server::SqliteStorage storage_;
  server::BackendService backend_;
  BackendAdapter port_;
  server::RoomsCore rooms_;
  server::ChatCore chat_;
  server::InProcessEndpoint endpoint_;
  std::vector<std::unique_ptr<Phone>> phones_;
};

}  // namespace services::test
