#pragma once

// Phones that sign in through the start scene against the real service cores
// in this process, on one virtual clock. A phone can be switched off and on
// again with its data folder, as a player restarts the game.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/automation.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "lobby/play_fab_manager.h"
#include "match/game_manager.h"
#include "scripted_social_network.h"
#include "server/local_server.h"
#include "server/timer_queue.h"
#include "services/backend_client.h"
#include "services/chat_client.h"
#include "services/room_client.h"
#include "services/service_hub.h"
#include "services/sim_transport.h"
#include "shell/scene_catalog.h"
#include "support/test_device.h"

namespace account::test {

inline constexpr const char* kRoomsAppId = "5d3c0b7e-6f1a-4c2e-9b8d-2a7f4e1c9a01";
inline constexpr const char* kChatAppId = "9a1e4b2c-3d5f-4e6a-8b7c-1d2e3f4a5b60";

// One running copy of the game with its services installed.
struct Phone {
  Phone(const std::string& name, std::uint64_t seed, const std::filesystem::path& dir, protocol::Endpoint& endpoint)
      : device(std::make_unique<engine::Device>(options(name, seed, dir))),
        roomsLink(*device, endpoint, 0.02),
        chatLink(*device, endpoint, 0.02),
        backendLink(*device, endpoint, 0.02),
        rooms(*device, roomsLink, services::RoomSettings{kRoomsAppId, "eu", 0}),
        chat(*device, chatLink),
        backend(*device, backendLink),
        social(*device),
        automation(*device) {
    engine::DeviceScope current(*device);
    services::ServiceHub& hub = services::ServiceHub::of(*device);
    hub.backend = &backend;
    hub.rooms = &rooms;
    hub.chat = &chat;
    hub.social = &social;
    shell::registerScenes(*device);
    shell::registerAutomationCommands(automation, *device);
  }
  // The services go before the device: the scene objects that listen to them
  // go first, and the hub must not point at them then.
  ~Phone() {
    engine::DeviceScope current(*device);
    for (const auto& root : device->roots()) root->destroy();
    device->runFrame(0);
    services::ServiceHub::of(*device) = {};
  }

  static engine::Device::Options options(const std::string& name, std::uint64_t seed,
                                         const std::filesystem::path& dir) {
    engine::Device::Options o;
    o.name = name;
    o.dataDir = dir;
    o.seed = seed;
    return o;
  }

  engine::Log& log() { return device->log(); }
  match::GameManager& gm() { return device->singleton<match::GameManager>(); }
  lobby::PlayFabManager* manager() {
    engine::GameObject* object = device->find(lobby::PlayFabManager::kObjectName);
    return object ? object->getComponent<lobby::PlayFabManager>() : nullptr;
  }
  std::string scene() const { return device->scenes().activeScene(); }
  bool tap(std::string_view path) {
    engine::DeviceScope current(*device);
    std::string error;
    const bool ok = automation.tap(path, error);
    EXPECT_TRUE(ok) << path << ": " << error;
    return ok;
  }
  void type(std::string_view path, std::string text) {
    engine::DeviceScope current(*device);
    std::string error;
    EXPECT_TRUE(automation.type(path, std::move(text), error)) << path << ": " << error;
  }
  std::string read(std::string_view path) {
    const auto view = automation.read(path);
    return view ? engine::Automation::describe(*view) : std::string("missing ") + std::string(path);
  }
  bool shown(std::string_view path) {
    const auto view = automation.read(path);
    return view && view->active;
  }

  std::unique_ptr<engine::Device> device;
  services::SimTransport roomsLink;
  services::SimTransport chatLink;
  services::SimTransport backendLink;
  services::RoomClient rooms;
  services::ChatClient chat;
  services::BackendClient backend;
  ScriptedSocialNetwork social;
  engine::Automation automation;
};

class SignInWorld {
 public:
  SignInWorld()
      : dataDir_(testing_support::TestDevice::freshDir("accounts")),
        server_(timers_, serverOptions(dataDir_ / "server"), std::make_unique<ScriptedSocialProvider>()) {}
  ~SignInWorld() {
    phones_.clear();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }

  // Switches a phone on (again, with the data it kept) and opens the start scene; `prepare` runs
  // on the phone first, for what a test installs before the game starts (its ad servers).
  Phone& start(const std::string& name, const std::function<void(Phone&)>& prepare = {}) {
    phones_.erase(name);
    auto phone = std::make_unique<Phone>(name, 100 + seeds_++, dataDir_ / name, server_.endpoint());
    engine::DeviceScope current(*phone->device);
    if (prepare) prepare(*phone);
    phone->device->scenes().loadScene("LoginSplash");
    phone->device->runFrame(0);
    return *phones_.emplace(name, std::move(phone)).first->second;
  }
  void powerOff(const std::string& name) { phones_.erase(name); }
  std::filesystem::path dataDirOf(const std::string& name) const { return dataDir_ / name; }

  // Runs every phone and the server together on virtual time.
  void run(double seconds) {
    const double end = now_ + seconds;
    while (now_ < end - 1e-12) {
      flushServer();
      double step = std::min(end - now_, 1.0 / 60);
      for (auto& [name, p] : phones_) step = std::min(step, p->device->nextStep(step));
      if (auto due = timers_.nextDue()) step = std::min(step, toSeconds(*due) - now_);
      step = std::max(step, 1e-6);
      now_ += step;
      for (auto& [name, p] : phones_) {
        engine::DeviceScope scope(*p->device);
        p->device->runFrame(step);
      }
      flushServer();
    }
  }
  bool runUntil(const std::function<bool()>& pred, double maxSeconds) {
    const double end = now_ + maxSeconds;
    while (!pred()) {
      if (now_ >= end - 1e-12) return false;
      run(std::min(1.0 / 60, end - now_));
    }
    return true;
  }
  // Runs until the phone shows the menu; false after 30 s of virtual time.
  bool reachMenu(Phone& phone) {
    return runUntil([&] { return phone.scene() == "MenuScene"; }, 30.0);
  }
  server::LocalServer& server() { return server_; }

 private:
  static server::LocalServer::Options serverOptions(const std::filesystem::path& dir) {
    server::LocalServer::Options o;
    o.dataDir = dir;
    o.roomAppId = kRoomsAppId;
    o.chatAppId = kChatAppId;
    return o;
  }
  static double toSeconds(server::TimerQueue::Duration d) { return std::chrono::duration<double>(d).count(); }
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
  int seeds_ = 0;
  server::TimerQueue timers_;
  server::LocalServer server_;
  std::map<std::string, std::unique_ptr<Phone>> phones_;
};

}  // namespace account::test
