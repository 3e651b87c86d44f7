// Friends' presence over the in-process chat service, on virtual time: statuses in the friends
// window, retries that wait longer each time, a new token when the old one is refused, and a
// second device of the same account.
#include <gtest/gtest.h>

#include "chat/chat_connection.h"
#include "config/static_strings.h"
#include "engine/game_object.h"
#include "engine/text.h"
#include "lobby/lobby_world.h"
#include "online_players.h"
#include "services/service_hub.h"
#include "sim/sim_steps.h"

namespace chat {
namespace {

using lobby::test::LobbyWorld;
using lobby::test::Player;

// Each test gets its own world and chat application id. The helpers forward to the shared
// functions in chat::test, which need the qualified name because the members of the same name
// would hide them.
class Presence : public ::testing::Test {
 protected:
  Player& addOnline(const std::string& name) { return test::addOnline(world, name); }
  // Rows count from 0. A missing row gives a readable marker, so a comparison fails with a message
  // instead of following a null pointer.
  std::string status(Player& player, int row) {
    engine::GameObject* object =
        player.automation.find("MenuScene/FriendsWindow/List/Row" + std::to_string(row) + "/StatusText");
    return object != nullptr ? object->getComponent<engine::Text>()->text : "(no row)";
  }
  void befriend(Player& player, const std::string& id) { test::befriend(world, player, id); }

  // Declared before the world so that it is set before any player exists and cleared only after
  // the world has been destroyed.
  test::ChatAppId chatAppId;
  LobbyWorld world;
};

// Each player must have the other as a friend, since each window lists its own player's friends.
// The raw entry pairs the friend's id with a status code: "2" is shown as Online and "0" as
// Offline.
TEST_F(Presence, FriendsSeeEachOtherOnlineThenOfflineWhenOneQuits) {
  Player& a = addOnline("Ann");
  Player& b = addOnline("Bob");
  befriend(a, b.id);
  befriend(b, a.id);
  a.tap("MenuScene/FriendsButton");
  b.tap("MenuScene/FriendsButton");
  world.run(1.0);
  EXPECT_EQ(status(a, 0), "Online");
  EXPECT_EQ(status(b, 0), "Online");
  EXPECT_EQ(a.gm().friendsStatuses, (std::vector<std::vector<std::string>>{{b.id, "2"}}));

  // The manager is what connects the chat and retries it, so it goes before the connection is
  // dropped; with it still there, Bob could come back online before Ann's row is read.
  b.manager->gameObject().destroy();
  world.run(0.1);
  b.phone->chat.disconnect();
  world.run(1.0);
  EXPECT_EQ(status(a, 0), "Offline");
  EXPECT_EQ(a.gm().friendsStatuses, (std::vector<std::vector<std::string>>{{b.id, "0"}}));
}

// The delay doubles from 1 to 32, and the next step is 60 rather than 64 because of the cap. The
// connection is set up by hand here, as addOnline() would connect with the id the service accepts.
TEST_F(Presence, ARefusedConnectionIsRetriedLaterEachTimeUpToTheCap) {
  Player& a = world.addPlayer("Ann");
  engine::DeviceScope scope(a.device());
  services::ServiceHub::of(a.device()).chat = &a.phone->chat;
  // Replaces the id set by the fixture, so that every attempt is refused. The fixture's destructor
  // clears the string afterwards.
  config::StaticStrings::PhotonChatID = "not-the-chat-app";
  a.manager->authToken = sim::signInGuest(world.world(), *a.phone, "guest-Ann").token;
  a.manager->connectToChat();
  std::vector<double> delays;
  // Each pass notes the delay, then waits for it to change, with one second to spare. At the cap
  // it can no longer change, so the condition holds at once and the last readings of 60 take no
  // waiting.
  for (int i = 0; i < 9; ++i) {
    delays.push_back(a.manager->chatConnection->retryDelay());
    const double before = delays.back();
    world.runUntil([&] { return a.manager->chatConnection->retryDelay() != before ||
                                 before == ChatConnection::kLongestRetrySeconds; },
                   before + 1);
  }
  EXPECT_EQ(delays, (std::vector<double>{1, 2, 4, 8, 16, 32, 60, 60, 60}));
  EXPECT_FALSE(a.phone->chat.isConnected());
}

// The bad token must be in place before connectToChat(), which is why addOnline() with its proper
// sign-in is not used.
TEST_F(Presence, AnExpiredOrForgedTokenIsRenewedAndTheChatConnects) {
  Player& a = world.addPlayer("Ann");
  engine::DeviceScope scope(a.device());
  services::ServiceHub::of(a.device()).chat = &a.phone->chat;
  a.manager->authToken = "forged";
  a.manager->connectToChat();
  EXPECT_TRUE(world.runUntil([&] { return a.phone->chat.isConnected(); }, 5));
  EXPECT_NE(a.manager->authToken, "forged");
  // Neither the refused token nor its replacement may reach the device log. An empty replacement
  // would fail as well, since an empty string is found in every line.
  for (const std::string& line : a.device().log().lines()) {
    EXPECT_EQ(line.find(a.manager->authToken), std::string::npos) << line;
    EXPECT_EQ(line.find("forged"), std::string::npos) << line;
  }
}

// Two devices of one account would take the connection from each other for ever.
TEST_F(Presence, AConnectionTakenByAnotherDeviceOfTheAccountStops) {
  Player& a = addOnline("Ann");
  ASSERT_TRUE(a.phone->chat.isConnected());
  // The second phone signs in with the same guest name that addOnline() built for Ann, "guest-"
  // plus her name, and so reaches the same account.
  sim::Phone& second = world.world().addPhone("Ann-2");
  const sim::Account account = sim::signInGuest(world.world(), second, "guest-Ann");
  sim::Done connected;
  second.chat.connect(sim::kChatAppId, sim::kGameVersion, sim::authFor(account), connected.ok(), connected.err());
  // Nobody services this bare phone's chat client but the test.
  for (int i = 0; i < 120; ++i) {
    world.run(1);
    second.chat.service();
  }
  EXPECT_TRUE(connected.succeeded);
  EXPECT_TRUE(second.chat.isConnected());
  EXPECT_FALSE(a.phone->chat.isConnected());
  EXPECT_TRUE(a.manager->chatSignedInElsewhere);
  EXPECT_EQ(a.read("MenuScene/ChallengeNotice/Text"),
            "MenuScene/ChallengeNotice/Text shown text=\"Signed in on another device: friends' status and invitations "
            "stopped here.\"");
}

}  // namespace
}  // namespace chat
