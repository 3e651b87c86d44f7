// Friends made in a match of two phones over the in-process server, on virtual time: the friend
// request from the player card, the dialog on the other phone and what its confirmation says,
// and the in-match menu that offers to befriend an opponent who is not a friend yet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ludo_sim_match.h"
#include "chat/match_taps.h"
#include "engine/automation.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/text.h"
#include "match/game_manager.h"
#include "services/backend_types.h"
#include "sim/phone.h"
#include "sim/sim_steps.h"

namespace chat {
namespace {

using app::SimMatch;

// Both seats are played by people and nothing is scripted, so only the test's taps make friends or
// open windows. Latency is capped at 0.1, well inside the 1.0 that the tests run before they look
// at the other phone.
SimMatch::Options twoPhones() {
  SimMatch::Options o;
  o.seed = 5;
  o.seats = 2;
  o.humans = 2;
  o.type = match::MyGameType::TwoPlayer;
  o.scriptedPlayers = false;
  o.maxLatency = 0.1;
  return o;
}

// False covers both a path that finds nothing and an object that is inactive itself or under an
// inactive parent, so callers need no null check first.
bool shown(SimMatch& m, int human, const std::string& path) {
  engine::GameObject* object = m.device(human).findPath(path);
  return object != nullptr && object->activeInHierarchy();
}

// The path must exist and its object must carry a Text, because neither lookup is checked here.
// Inactive objects are not filtered out, so visibility has to be asserted separately with shown().
std::string textOf(SimMatch& m, int human, const std::string& path) {
  return m.device(human).findPath(path)->getComponent<engine::Text>()->text;
}

// The backend answers through a callback, so the match is run until either callback has fired or 5
// seconds of virtual time have passed. An error leaves the result empty, which looks the same as a
// player with no friends.
std::vector<std::string> friendsOf(SimMatch& m, int human) {
  std::vector<std::string> ids;
  sim::Done done;
  m.seats()[human].phone->backend.getFriendsList(
      [&](const std::vector<services::FriendEntry>& friends) {
        for (const auto& entry : friends) ids.push_back(entry.playerId);
        // The success callback has to take the list, so it cannot be done.ok() itself; it makes
        // that callback and calls it at once to count the answer.
        done.ok()();
      },
      done.err());
  m.runUntil([&] { return done.calls > 0; }, 5);
  return ids;
}

// Writes to one player's list only, straight through the backend and without any dialog, which
// lets a test build a one-sided friendship. The assertion ends this helper on failure, not the
// test that called it.
void befriend(SimMatch& m, int human, const std::string& id) {
  sim::Done added;
  m.seats()[human].phone->backend.addFriend(id, added.ok(), added.err());
  ASSERT_TRUE(m.runUntil([&] { return added.calls > 0; }, 5) && added.succeeded);
}

// The opponent's frame of a two-player match: position 2 with the diagonal layout.
constexpr const char* kOpponentCard = "GameScene/Players/Player2/AvatarButton";
constexpr const char* kFriendRequestDialog = "GameScene/FriendRequestDialog/Panel";

// With alreadyFriends set, the answering player has the asking one on the list before the request
// is sent; confirmation is what the answering phone then shows.
struct Answer {
  const char* what;
  bool alreadyFriends;
  const char* confirmation;
};

// Phone 0 asks and phone 1 accepts. Both cases must end with exactly one friend on each list: in
// the refused case Bob's list does not gain a second Ann, and Ann still gains Bob.
TEST(MatchFriends, AFriendRequestFromThePlayerCardIsAnsweredOnTheOtherPhoneAndTheConfirmationSaysHowItWent) {
  const Answer cases[] = {
      {"accepted", false, "Added to your friends"},
      {"refused: already a friend", true, "Not added: this player is already on the friends list"},
  };
  for (const Answer& c : cases) {
    SCOPED_TRACE(c.what);
    // A new match for each case keeps the friendships made in the previous one from deciding this
    // one.
    SimMatch m(twoPhones());
    m.setUp();
    const std::string ann = m.seats()[0].id;
    const std::string bob = m.seats()[1].id;
    if (c.alreadyFriends) befriend(m, 1, ann);
    tap(m, 0, kOpponentCard);
    tap(m, 0, "GameScene/PlayerCard/Window/AddFriendButton");
    m.run(1.0);
    EXPECT_EQ(textOf(m, 0, "GameScene/AddedFriendWindow/Text"), "Friend request sent");
    ASSERT_TRUE(shown(m, 1, kFriendRequestDialog));
    EXPECT_EQ(textOf(m, 1, std::string(kFriendRequestDialog) + "/Text"), m.seats()[0].name + " want to add you to Friends");
    tap(m, 1, std::string(kFriendRequestDialog) + "/AcceptButton");
    m.run(1.0);
    EXPECT_FALSE(shown(m, 1, kFriendRequestDialog));
    EXPECT_TRUE(shown(m, 1, "GameScene/AddedFriendWindow"));
    EXPECT_EQ(textOf(m, 1, "GameScene/AddedFriendWindow/Text"), c.confirmation);
    EXPECT_EQ(friendsOf(m, 0), std::vector<std::string>{bob});
    EXPECT_EQ(friendsOf(m, 1), std::vector<std::string>{ann});
  }
}

// Only Bob's list holds Ann at the start, so the same menu must differ between the phones: the
// offer depends on the phone's own list, not on the friendship being mutual.
TEST(MatchFriends, TheInMatchMenuBefriendsTheOpponentOnceAndHidesTheOfferForAFriend) {
  SimMatch m(twoPhones());
  m.setUp();
  const std::string ann = m.seats()[0].id;
  const std::string bob = m.seats()[1].id;
  befriend(m, 1, ann);
  for (int h : {0, 1}) tap(m, h, "GameScene/FriendMenuButton");
  m.run(1.0);
  EXPECT_TRUE(shown(m, 0, "GameScene/InMatchMenu/Panel/AddFriendButton"));
  EXPECT_FALSE(shown(m, 1, "GameScene/InMatchMenu/Panel/AddFriendButton")) << "Ann is a friend already";
  EXPECT_EQ(m.device(1).findPath("GameScene/InMatchMenu/Panel")->rect().size.y, 260);

  tap(m, 0, "GameScene/InMatchMenu/Panel/AddFriendButton");
  m.run(1.0);
  EXPECT_FALSE(shown(m, 0, "GameScene/InMatchMenu/Panel")) << "the menu hides";
  EXPECT_EQ(friendsOf(m, 0), std::vector<std::string>{bob});
  // The first tap put Bob on Ann's list, so the menu is opened a second time to see that the offer
  // is gone on her phone too.
  tap(m, 0, "GameScene/FriendMenuButton");
  m.run(1.0);
  EXPECT_FALSE(shown(m, 0, "GameScene/InMatchMenu/Panel/AddFriendButton"));
}

}  // namespace
}  // namespace chat
