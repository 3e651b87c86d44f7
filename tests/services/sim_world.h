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
#include "server/local_server.h"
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

// The whole server in process, driven by the same virtual clock as the phones.
class SimWorld {
 public:
  // social: the checker of social access tokens; without one, social sign-in is unavailable.
  explicit SimWorld(std::unique_ptr<server::SocialProvider> social = nullptr)
      : dataDir_(testing_support::TestDevice::freshDir("server")),
        server_(timers_, serverOptions(dataDir_), std::move(social)) {}
  ~SimWorld() {
    while (!phones_.empty()) phones_.pop_back();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }

  Phone& addPhone(const std::string& name, double latency = 0.0) {
    phones_.push_back(std::make_unique<Phone>(name, 100 + phones_.size(), server_.endpoint(), latency));
    return *phones_.back();
  }

  // Runs every phone and the server together for `seconds` of virtual time, in the largest steps
  // that skip no due moment of either.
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
  server::LocalServer& server() { return server_; }

 private:
  static server::LocalServer::Options serverOptions(const std::filesystem::path& dir) {
    server::LocalServer::Options o;
    o.dataDir = dir;
    o.roomAppId = kRoomsAppId;
    o.chatAppId = kChatAppId;
    o.seed = 11;
    return o;
  }
  static double toSeconds(server::TimerQueue::Duration d) { return std::chrono::duration<double>(d).count(); }
  // Runs the server's timers up to now, including those its own timers added for now.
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
  server::LocalServer server_;
  std::vector<std::unique_ptr<Phone>> phones_;
};

}  // namespace services::test
