// A social player's friends window lists his invitable friends from the social network's graph,
// through the tests' own OAuth provider on loopback, and an invitation goes to the friend tapped.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "account/facebook_manager.h"
#include "account/pref_keys.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/secret_store.h"
#include "services/oauth_social_network.h"
#include "services/oauth_test_provider.h"
#include "services/service_hub.h"
#include "social_world.h"

namespace account::test {
namespace {

using oauth_test::TestProvider;

// The graph answers on threads of their own, in real time.
bool pumpUntil(LobbyWorld& world, const std::function<bool()>& done) {
  // The limit is on the real clock, because virtual time can run far ahead while the threads have
  // not answered yet.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    // Each turn gives the world a little virtual time to take in what has arrived, and the sleep
    // below gives the answering threads real time to work.
    world.run(0.02);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(InvitableFriends, ASocialPlayersWindowListsHisInvitableFriendsAndTheInviteGoesToTheOneTapped) {
  TestProvider provider;
  provider.friendsJson =
      R"([{"id":"s1","name":"Carla Twentycharacters","picture":{"data":{"url":"https://pictures.example/c.png"}}},)"
      R"({"id":"s2"},{"id":"s3","name":"Dan\u0007"}])";
  LobbyWorld world;
  Player& ann = world.addPlayer("Ann");
  engine::Device& device = ann.device();
  engine::DeviceScope scope(device);
  // The token is put in the device's store before the network object is built, so the test needs
  // no login of its own. Its time is set ten minutes ahead of the real clock.
  device.secrets().set(services::OAuthSocialNetwork::kTokenKey,
                       provider.issue(TestProvider::kClientId, "ann-social", std::time(nullptr) + 600));
  services::OAuthSocialNetwork social(device, {provider.url("/authorize"), provider.url("/token"),
                                               provider.url("/graph"), TestProvider::kClientId});
  // The hub is given the address of a local object, so the pointer has to be taken back before
  // this test returns.
  services::ServiceHub::of(device).social = &social;
  device.prefs().setString(pref_keys::LoggedType, pref_keys::LoggedFacebook);
  ann.gm().logged = true;
  engine::GameObject& fbObject = device.createRoot(std::string(FacebookManager::kObjectName));
  ann.manager->fbManager = &fbObject.addComponent<FacebookManager>();

  ann.tap("MenuScene/FriendsButton");
  // Row1 is the last row expected, since only two of the three friends have names. Once it shows,
  // the list can be compared.
  ASSERT_TRUE(pumpUntil(world, [&] { return ann.shown(std::string(kFriendsList) + "/Row1"); }));
  // The first name is cut after twelve characters and the second loses its control character.
  EXPECT_EQ(shownRows(ann, kFriendsList, {"FriendName"}), (std::vector<std::string>{"Carla Twenty...", "Dan"}));
  EXPECT_FALSE(ann.shown(std::string(kFriendsList) + "/Row2")) << "a friend without a name has no row";
  // The logged count includes the friend without a name, who gets no row.
  EXPECT_TRUE(device.log().contains("Friends Count: 3"));

  ann.tap(std::string(kFriendsList) + "/Row0/InviteFriendButton");
  ASSERT_TRUE(pumpUntil(world, [&] { return !provider.appRequests.empty(); }));
  // Row0 is Carla, whose id is s1, and nobody else may receive a request.
  EXPECT_EQ(provider.appRequests, std::vector<std::string>{"s1"});
  fbObject.destroy();
  world.run(0.05);
  // The network object is declared after the world and so is destroyed before it. Without this
  // line the hub would keep a dangling pointer while the world is torn down.
  services::ServiceHub::of(device).social = nullptr;
}

}  // namespace
}  // namespace account::test
