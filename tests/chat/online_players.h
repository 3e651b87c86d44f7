#pragma once

// Players in the menu whose chat connection is up, as the game's start connects it.

#include <string>

#include "config/static_strings.h"
#include "lobby/lobby_world.h"
#include "services/service_hub.h"
#include "sim/sim_steps.h"

namespace chat::test {

// Sets the chat application id the in-process chat service knows, for the life of a test.
struct ChatAppId {
  ChatAppId() { config::StaticStrings::PhotonChatID = sim::kChatAppId; }
  ~ChatAppId() { config::StaticStrings::PhotonChatID.clear(); }
};

inline lobby::test::Player& addOnline(lobby::test::LobbyWorld& world, const std::string& name,
                                      const lobby::test::Profile& profile = {}) {
  lobby::test::Player& player = world.addPlayer(name, profile);
  engine::DeviceScope scope(player.device());
  services::ServiceHub::of(player.device()).chat = &player.phone->chat;
  player.manager->authToken = sim::signInGuest(world.world(), *player.phone, "guest-" + name).token;
  player.manager->connectToChat();
  world.run(0.5);
  return player;
}

inline void befriend(lobby::test::LobbyWorld& world, lobby::test::Player& player, const std::string& id) {
  sim::Done added;
  player.phone->backend.addFriend(id, added.ok(), added.err());
  ASSERT_TRUE(world.runUntil([&] { return added.calls > 0; }, 5) && added.succeeded);
}

}  // namespace chat::test
