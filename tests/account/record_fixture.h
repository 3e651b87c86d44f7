/*
 * Builds a signed-in player on a single simulated device. The constructor hooks the backend into
 * the device's service hub, signs in, runs the device for a moment and then creates the manager
 * with the player id it got. Tests can then compare the record the game holds with what the
 * backend stored, and count backend calls by operation name.
 */
#pragma once

// One device with the in-memory backend, signed in, and a PlayFabManager on
// a scene object: enough for the record's rules and the data operations.
#include <gtest/gtest.h>

#include <string>

#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "lobby/play_fab_manager.h"
#include "match/game_manager.h"
#include "services/fake_backend.h"
#include "services/service_hub.h"
#include "support/test_device.h"

namespace account::test {

inline constexpr std::int64_t kClockStart = 638700000000000000;  // a fixed local time in ticks

class RecordFixture : public ::testing::Test {
 protected:
  RecordFixture()
      : dir_(testing_support::TestDevice::freshDir("record")),
        device_(std::make_unique<engine::Device>(options(dir_))),
        scope_(*device_),
        backend_(*device_) {
    services::ServiceHub::of(*device_).backend = &backend_;
    backend_.loginWithCustomId("record-device", [this](const services::SignInResult& r) { playerId_ = r.playerId; },
                               {});
    // Gives the sign-in answer time to arrive: the callback fills playerId_, which is copied to
    // the manager below.
    device_->runFor(0.1);
    manager_ = &device_->createRoot("PlayFabManager").addComponent<lobby::PlayFabManager>();
    manager_->PlayFabId = playerId_;
  }

  ~RecordFixture() override {
    // The device is destroyed before its data directory is deleted; left to the member destructors
    // it would go only afterwards.
    device_.reset();
    std::filesystem::remove_all(dir_);
  }
  static engine::Device::Options options(const std::filesystem::path& dir) {
    engine::Device::Options o;
    o.name = "record";
    o.dataDir = dir;
    o.localClockStart = kClockStart;
    return o;
  }

  match::GameManager& gm() { return match::GameManager::Instance(); }
  MyPlayerData& record() { return gm().myPlayerData; }
  const services::UserData& stored() { return backend_.userData(playerId_); }
  int calls(const std::string& op) {
    int n = 0;
    for (const auto& c : backend_.calls()) n += c == op;
    return n;
  }

  // Declaration order is construction order: the device needs dir_, and the scope and the backend
  // need the device.
  std::filesystem::path dir_;
  std::unique_ptr<engine::Device> device_;
  engine::DeviceScope scope_;
  services::FakeBackend backend_;
  std::string playerId_;
  lobby::PlayFabManager* manager_ = nullptr;
};

}  // namespace account::test
