#pragma once

// Phones with the game's lobby on them — PlayFabManager kept across scenes and the menu's screens —
// and the real server cores in process, on one virtual clock.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/automation.h"
#include "engine/device.h"
#include "lobby/play_fab_manager.h"
#include "match/game_manager.h"
#include "services/room_service.h"
#include "services/share_sheet.h"
#include "sim/sim_world.h"

namespace lobby::test {

// The waiting screen, where players and bots gather before the match.
inline constexpr const char* kWaitingScreen = "MenuScene/MatchPlayers/MatchPlayersCanvas";

// The share sheet of a test phone: keeps what it was given.
struct RecordingShare : services::ShareSheet {
  void shareText(const std::string& text, services::DoneCallback ok, services::ErrorCallback) override {
    texts.push_back(text);
    if (ok) ok();
  }
  void shareScreenshot(const std::string& text, services::DoneCallback ok, services::ErrorCallback) override {
    texts.push_back(text);
    if (ok) ok();
  }
  std::vector<std::string> texts;
};

// When the room service told this phone what, on the world's clock.
struct RoomTimes : services::RoomListener {
  explicit RoomTimes(sim::SimWorld& world) : world(world) {}
  void onCreatedRoom() override { created = world.now(); }
  void onJoinedRoom() override { joined = world.now(); }
  void onJoinRoomFailed(const services::ServiceError&) override { ++joinFailures; }
  void onLeftRoom() override { left = world.now(); }
  sim::SimWorld& world;
  std::optional<double> created;
  std::optional<double> joined;
  std::optional<double> left;
  int joinFailures = 0;
};

// What a new player's backend record holds.
struct Profile {
  std::string loggedType = "Guest";
  std::optional<std::string> avatarIndex = "3";
  std::optional<std::string> avatarUrl;
  int coins = 100000;
};

// One phone of a player.
struct Player {
  Player(sim::SimWorld& world, sim::Phone& phone, std::string name)
      : phone(&phone), name(std::move(name)), automation(*phone.device), times(world) {}

  engine::Device& device() { return *phone->device; }
  match::GameManager& gm() { return device().singleton<match::GameManager>(); }
  services::RoomClient& rooms() { return phone->rooms; }
  // Taps like a player; fails the test when the object cannot be tapped.
  void tap(const std::string& path);
  bool canTap(const std::string& path);
  void type(const std::string& path, const std::string& text);
  // What an object shows, as the automation prints it.
  std::string read(const std::string& path);
  bool shown(const std::string& path);
  // Seats of this phone's GameManager, as "id|name|picture" or "-" for a free slot.
  std::vector<std::string> seats();

  sim::Phone* phone;
  std::string name;
  std::string id;
  PlayFabManager* manager = nullptr;
  engine::Automation automation;
  RoomTimes times;
  RecordingShare share;
  // When this phone asked for the match scene, on the world's clock.
  std::optional<double> gameSceneAt;
};

class LobbyWorld {
 public:
  LobbyWorld();
  ~LobbyWorld();

  // A signed-in player in "MenuScene" with the room service in its lobby.
  Player& addPlayer(const std::string& name, const Profile& profile = {}, double latency = 0.01);

  // Runs every phone, noting when each asks for the match scene.
  void run(double seconds);
  bool runUntil(const std::function<bool()>& pred, double maxSeconds);
  double now() const { return world_.now(); }
  sim::SimWorld& world() { return world_; }

  // Menu steps
  // Picks a game type (0 two players, 1 four players, 2 private) and a mode and fee on the
  // configuration screen, then taps its start.
  void chooseTable(Player& player, int gameType, const std::string& mode, int feeSteps);

 private:
  sim::SimWorld world_;
  std::vector<std::unique_ptr<Player>> players_;
};

}  // namespace lobby::test
