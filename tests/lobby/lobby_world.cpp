/*
 * Drives simulated phones through the lobby menus on one virtual clock. addPlayer signs a guest
 * in, stores its record, connects its rooms and then loads the menu; after that a test taps, types
 * and reads by object path. A failed tap or typing marks the test failed but lets it go on. Tests
 * move the clock with run or runUntil, which also note when a phone first asks for the match
 * scene, so an answer that takes time has to be waited for with one of them.
 */
#include "lobby_world.h"

#include <sstream>

#include "config/static_strings.h"
#include "engine/game_object.h"
#include "engine/scene_manager.h"
#include "services/service_hub.h"
#include "shell/menu_lobby_builder.h"
#include "sim/sim_steps.h"

namespace lobby::test {

void Player::tap(const std::string& path) {
  std::string error;
  EXPECT_TRUE(automation.tap(path, error)) << name << ": " << error;
}

// A missing object, a hidden one and one with no interactable state all give false, so a test can
// ask about a button that may not exist.
bool Player::canTap(const std::string& path) {
  const auto view = automation.read(path);
  return view && view->active && view->interactable.value_or(false);
}

void Player::type(const std::string& path, const std::string& text) {
  std::string error;
  EXPECT_TRUE(automation.type(path, text, error)) << name << ": " << error;
}

// A missing object gives "(no <path>)" instead of failing, so the comparison in the test fails
// with the path in its message.
std::string Player::read(const std::string& path) {
  const auto view = automation.read(path);
  return view ? engine::Automation::describe(*view) : "(no " + path + ")";
}

bool Player::shown(const std::string& path) {
  const auto view = automation.read(path);
  return view && view->active;
}

std::vector<std::string> Player::seats() {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& id = gm().opponentsIDs[i];
    out.push_back(id ? *id + "|" + gm().opponentsNames[i] + "|" + gm().opponentsAvatars[i] : "-");
  }
  return out;
}

LobbyWorld::LobbyWorld() { config::StaticStrings::PhotonAppID = sim::kRoomsAppId; }

// The managers go before the clients they listen to.
LobbyWorld::~LobbyWorld() {
  for (auto& p : players_) {
    for (const auto& root : p->device().roots()) root->destroy();
  }
  world_.run(0.01);
}

Player& LobbyWorld::addPlayer(const std::string& name, const Profile& profile, double latency) {
  sim::Phone& phone = world_.addPhone(name, latency);
  // Held by pointer so that a Player keeps its address when the vector grows: the hub, the room
  // listener and the caller's reference all point into it.
  players_.push_back(std::make_unique<Player>(world_, phone, name));
  Player& player = *players_.back();
  engine::Device& device = player.device();
  engine::DeviceScope scope(device);
  auto& hub = services::ServiceHub::of(device);
  hub.rooms = &phone.rooms;
  hub.backend = &phone.backend;
  hub.share = &player.share;
  phone.rooms.addListener(player.times);
  device.scenes().registerScene("MenuScene",
                                [](engine::Device&, engine::GameObject& root) { shell::buildMenuLobby(root, nullptr); });
  // The match itself is not under test here: its scene stays empty.
  device.scenes().registerScene("GameScene", [](engine::Device&, engine::GameObject&) {});
  engine::GameObject& root = device.createRoot("PlayFabManager");
  player.manager = &root.addComponent<PlayFabManager>();

  const sim::Account account = sim::signInGuest(world_, phone, "guest-" + name);
  player.id = account.id;
  services::UserData data{{"LoggedType", profile.loggedType}, {"PlayerName", name}};
  // An unset picture field is left out of the record altogether, not written as an empty string.
  if (profile.avatarIndex) data["AvatarIndex"] = *profile.avatarIndex;
  if (profile.avatarUrl) data["PlayerAvatarUrl"] = *profile.avatarUrl;
  sim::Done written;
  phone.backend.updateUserData(data, written.ok(), written.err());
  EXPECT_TRUE(world_.runUntil([&] { return written.calls > 0; }, 10) && written.succeeded) << name;
  player.gm().myPlayerData = account::MyPlayerData({{"coinsLeaderboard", std::to_string(profile.coins)}});
  player.gm().nameMy = name;
  player.manager->PlayFabId = account.id;
  sim::Done connected;
  phone.rooms.connect(sim::authFor(account), sim::kGameVersion, account.id, connected.ok(), connected.err());
  // Both flags are awaited, since the menu's searches need the room service's lobby. This is the
  // class's own runUntil, which also watches the other phones for their match scene.
  EXPECT_TRUE(runUntil([&] { return player.manager->isInLobby && player.manager->isInMaster; }, 10)) << name;
  device.scenes().loadScene("MenuScene");
  run(0.1);
  return player;
}

void LobbyWorld::run(double seconds) {
  // Steps of at most 1/60 s, the last one cut to fit: 0.04 s runs as two full steps and one of
  // about 0.0067 s. The 1e-9 margin keeps a rounding remainder from adding another step.
  // gameSceneAt is therefore exact to one step.
  const double end = world_.now() + seconds;
  while (world_.now() < end - 1e-9) {
    world_.run(std::min(1.0 / 60, end - world_.now()));
    for (auto& p : players_) {
      if (!p->gameSceneAt && p->gm().gameSceneStarted) p->gameSceneAt = world_.now();
    }
  }
}

bool LobbyWorld::runUntil(const std::function<bool()>& pred, double maxSeconds) {
  const double end = world_.now() + maxSeconds;
  // The condition is tested before the clock, so one that already holds costs no time and one that
  // comes true in the last step still counts.
  while (!pred()) {
    if (world_.now() >= end - 1e-9) return false;
    run(std::min(1.0 / 60, end - world_.now()));
  }
  return true;
}

void LobbyWorld::chooseTable(Player& player, int gameType, const std::string& mode, int feeSteps) {
  static const char* buttons[3] = {"TwoPlayerButton", "FourPlayerButton", "PrivateRoomButton"};
  player.tap(std::string("MenuScene/GameTypeButtons/") + buttons[gameType]);
  // Gives the configuration screen time to open before its toggles are tapped. Classic taps no
  // toggle and so relies on being selected already.
  run(0.05);
  if (mode != "Classic") player.tap("MenuScene/GameConfiguration/Toggle" + mode);
  for (int i = 0; i < feeSteps; ++i) player.tap("MenuScene/GameConfiguration/PlusButton");
  player.tap("MenuScene/GameConfiguration/StartButton");
}

}  // namespace lobby::test
