#pragma once

// One phone signed in as a guest to the in-process server, with the player's
// record loaded into GameManager and the shared picture container in place:
// what the shop and the wheel need of a session.
#include <gtest/gtest.h>

#include <string>

#include "account/my_player_data.h"
#include "account/static_game_variables_controller.h"
#include "engine/automation.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "match/game_manager.h"
#include "services/service_hub.h"
#include "sim/outcome.h"
#include "sim/sim_steps.h"

namespace economy::test {

class SignedInPhone : public ::testing::Test {
 protected:
  SignedInPhone() : phone_(world_.addPhone("ann", 0.02)), scope_(device()), automation_(device()) {
    account_ = sim::signInGuest(world_, phone_, "0b7e2c1a-4d5f-4a6b-9c8d-7e6f5a4b3c2d");
    services::ServiceHub::of(device()).backend = &phone_.backend;
    device().createRoot(std::string(account::StaticGameVariablesController::kObjectName))
        .addComponent<account::StaticGameVariablesController>();
  }

  engine::Device& device() { return *phone_.device; }
  match::GameManager& gm() { return match::GameManager::Instance(); }
  account::MyPlayerData& record() { return gm().myPlayerData; }

  // Writes `data` to the player's account on the server and loads it as the
  // signed-in record, as the start of a session does.
  void loadRecord(const services::UserData& data) {
    sim::Done written;
    phone_.backend.updateUserData(data, written.ok(), written.err());
    ASSERT_TRUE(world_.runUntil([&] { return written.calls > 0; }, 10));
    ASSERT_TRUE(written.succeeded);
    const services::UserData loaded = serverData();
    record() = account::MyPlayerData(account::MyPlayerData::Map(loaded.begin(), loaded.end()), true);
  }

  // The player's user data as the server holds it now.
  services::UserData serverData() {
    sim::Outcome<services::UserData> read;
    phone_.backend.getUserData(account_.id, read.ok(), read.err());
    EXPECT_TRUE(world_.runUntil([&] { return read.calls > 0; }, 10));
    return read.value.value_or(services::UserData{});
  }

  // Lets every write reach the server.
  void settle(double seconds = 1.0) { world_.run(seconds); }

  void tap(const std::string& path) {
    std::string error;
    ASSERT_TRUE(automation_.tap(path, error)) << path << ": " << error;
  }
  std::string text(const std::string& path) {
    auto view = automation_.read(path);
    return view && view->text ? *view->text : "<none at " + path + ">";
  }
  bool shown(const std::string& path) {
    auto view = automation_.read(path);
    return view && view->active;
  }
  bool tappable(const std::string& path) {
    auto view = automation_.read(path);
    return view && view->interactable.value_or(false);
  }

  sim::SimWorld world_;
  sim::Phone& phone_;
  engine::DeviceScope scope_;
  engine::Automation automation_;
  sim::Account account_;
};

}  // namespace economy::test
