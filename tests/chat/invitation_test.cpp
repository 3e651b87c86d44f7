// Private-room invitations between phones over the in-process server, on virtual time: a
// challenge from the waiting screen, the dialog on the friend's phone, the join into the
// inviter's room from the menu or from a random table, declining, the switch, the coin check,
// and messages that do not say what the room is.
#include <gtest/gtest.h>

#include "chat/invitation_message.h"
#include "chat/photon_chat_listener.h"
#include "config/static_strings.h"
#include "engine/game_object.h"
#include "engine/prefs.h"
#include "engine/scene_manager.h"
#include "engine/text.h"
#include "lobby/lobby_world.h"
#include "online_players.h"
#include "sim/sim_steps.h"

namespace chat {
namespace {

using lobby::test::LobbyWorld;
using lobby::test::Player;
using lobby::test::Profile;

constexpr const char* kInvitationDialog = "MenuScene/InvitationDialog/Panel";
constexpr const char* kWaiting = "MenuScene/MatchPlayers/MatchPlayersCanvas";

std::string textOf(Player& player, const std::string& path) {
  engine::GameObject* object = player.automation.find(path);
  return object != nullptr ? object->getComponent<engine::Text>()->text : "(no " + path + ")";
}

std::string roomOf(Player& player) {
  const services::RoomInfo* room = player.rooms().currentRoom();
  return room != nullptr ? room->name : "(no room)";
}

class Invitations : public ::testing::Test {
 protected:
  // Ann befriends Bob and waits in a new private room at 10000 coins, rules Quick.
  std::string annWaitsInHerRoom(Player& ann, Player& bob) {
    test::befriend(world, ann, bob.id);
    world.chooseTable(ann, 2, "Quick", 2);
    EXPECT_TRUE(world.runUntil([&] { return ann.times.created.has_value(); }, 5));
    world.run(1.0);  // the room reaches the lobby's list
    return ann.gm().privateRoomID;
  }
  // Ann taps an empty seat's invite control, then challenges her first friend.
  void challengeFirstFriend(Player& ann) {
    ann.tap(std::string(kWaiting) + "/Seat0/InviteToJoinButton0");
    ASSERT_TRUE(world.runUntil([&] { return ann.shown("MenuScene/FriendsWindow/List/Row0"); }, 3));
    ann.tap("MenuScene/FriendsWindow/List/Row0/InviteFriendButton");
    world.run(0.5);
  }
  // Bob sits alone at the two-player Classic table at 500.
  void bobWaitsAtARandomTable(Player& bob) {
    world.chooseTable(bob, 0, "Classic", 0);
    ASSERT_TRUE(world.runUntil([&] { return bob.times.joined.has_value(); }, 3));
  }

  test::ChatAppId chatAppId;
  LobbyWorld world;
};

TEST_F(Invitations, AChallengedFriendAcceptsFromTheMenuAndBothMeetInTheInvitersRoom) {
  Player& ann = test::addOnline(world, "Ann");
  Player& bob = test::addOnline(world, "Bob");
  const std::string code = annWaitsInHerRoom(ann, bob);
  challengeFirstFriend(ann);
  EXPECT_FALSE(ann.shown("MenuScene/FriendsWindow"));
  EXPECT_EQ(textOf(ann, "MenuScene/ChallengeNotice/Text"), "Invitation sent.");

  ASSERT_TRUE(bob.shown(kInvitationDialog));
  EXPECT_EQ(textOf(bob, std::string(kInvitationDialog) + "/Text"), "Ann invite you to private room.");
  EXPECT_EQ(textOf(bob, std::string(kInvitationDialog) + "/PayoutCoinsText"), "10000");
  EXPECT_TRUE(bob.shown(std::string(kInvitationDialog) + "/AcceptButton"));
  EXPECT_FALSE(bob.shown(std::string(kInvitationDialog) + "/OkButton"));

  bob.tap(std::string(kInvitationDialog) + "/AcceptButton");
  ASSERT_TRUE(world.runUntil([&] { return ann.gm().currentPlayersCount == 2 && bob.times.joined; }, 5));
  EXPECT_EQ(roomOf(bob), code);
  EXPECT_EQ(roomOf(ann), code);
  EXPECT_EQ(bob.gm().type, match::MyGameType::Private);
  EXPECT_TRUE(bob.gm().JoinedByID);
  EXPECT_EQ(bob.gm().payoutCoins, 10000);
  EXPECT_EQ(bob.gm().mode, match::MyGameMode::Quick);
  EXPECT_TRUE(bob.shown(kWaiting));
  world.run(0.5);
  EXPECT_FALSE(bob.shown(kInvitationDialog));
  EXPECT_TRUE(bob.device().log().contains("Trying to join room: " + code));
  EXPECT_TRUE(bob.device().log().contains("Joined by id!"));
}

// His table's fee gives way to the room's, and he is at the matchmaking server in between.
TEST_F(Invitations, AFriendWaitingAtARandomTableLeavesItAndJoinsTheInvitersRoom) {
  Player& ann = test::addOnline(world, "Ann");
  Player& bob = test::addOnline(world, "Bob");
  const std::string code = annWaitsInHerRoom(ann, bob);
  bobWaitsAtARandomTable(bob);
  EXPECT_EQ(bob.gm().payoutCoins, 500);
  challengeFirstFriend(ann);
  ASSERT_TRUE(bob.shown(kInvitationDialog));
  bob.tap(std::string(kInvitationDialog) + "/AcceptButton");
  ASSERT_TRUE(world.runUntil([&] { return roomOf(bob) == code && ann.gm().currentPlayersCount == 2; }, 5));
  EXPECT_TRUE(bob.times.left.has_value());
  EXPECT_EQ(bob.gm().payoutCoins, 10000);
  EXPECT_EQ(bob.gm().type, match::MyGameType::Private);
  world.run(6.0);  // no bot fills his old table's seat for him now
  EXPECT_EQ(roomOf(bob), code);
  EXPECT_FALSE(bob.gameSceneAt.has_value());
}

struct Refusal {
  const char* what;
  int bobCoins;
  bool invitationsOff;
  const char* tap;  // "" when no dialog is expected
  bool notEnoughCoins;
};

// Bob keeps his table and its fee in every case.
TEST_F(Invitations, ADeclinedSwitchedOffOrUnaffordableInvitationKeepsThePlayerAtHisTable) {
  const Refusal cases[] = {
      {"declined", 100000, false, "RejectButton", false},
      {"switched off", 100000, true, "", false},
      {"9999 coins for 10000", 9999, false, "AcceptButton", true},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    LobbyWorld local;
    Player& ann = test::addOnline(local, "Ann");
    Profile poor;
    poor.coins = c.bobCoins;
    Player& bob = test::addOnline(local, "Bob", poor);
    if (c.invitationsOff) bob.device().prefs().setInt(std::string(config::StaticStrings::PrivateRoomKey), 1);
    test::befriend(local, ann, bob.id);
    local.chooseTable(ann, 2, "Classic", 2);
    ASSERT_TRUE(local.runUntil([&] { return ann.times.created.has_value(); }, 5));
    local.run(1.0);
    local.chooseTable(bob, 0, "Classic", 0);
    ASSERT_TRUE(local.runUntil([&] { return bob.times.joined.has_value(); }, 3));
    const std::string bobsRoom = roomOf(bob);
    ann.tap(std::string(kWaiting) + "/Seat0/InviteToJoinButton0");
    ASSERT_TRUE(local.runUntil([&] { return ann.shown("MenuScene/FriendsWindow/List/Row0"); }, 3));
    ann.tap("MenuScene/FriendsWindow/List/Row0/InviteFriendButton");
    local.run(0.5);
    if (*c.tap == '\0') {
      EXPECT_FALSE(bob.shown(kInvitationDialog));
      EXPECT_TRUE(bob.device().log().contains("Invitations OFF"));
    } else {
      ASSERT_TRUE(bob.shown(kInvitationDialog));
      EXPECT_EQ(textOf(bob, std::string(kInvitationDialog) + "/PayoutCoinsText"), "10000");
      bob.tap(std::string(kInvitationDialog) + "/" + c.tap);
      local.run(1.0);
    }
    EXPECT_EQ(bob.shown("MenuScene/NotEnoughCoinsDialog"), c.notEnoughCoins);
    EXPECT_EQ(roomOf(bob), bobsRoom);
    EXPECT_FALSE(bob.times.left.has_value());
    EXPECT_EQ(bob.gm().payoutCoins, 500);
    EXPECT_EQ(bob.gm().type, match::MyGameType::TwoPlayer);
    EXPECT_EQ(ann.gm().currentPlayersCount, 1);
  }
}

struct ForgedInvitation {
  const char* what;
  const char* fields;  // after the marker; CODE stands for Ann's room code
  const char* shownName;  // nullptr: no dialog
  const char* shownFee;
};

// Whatever the message says, an accepted invitation pays and plays as Ann's room does.
TEST_F(Invitations, AMessageThatMisstatesTheRoomIsShownAsItIsButJoinsOnTheRoomsTerms) {
  const ForgedInvitation cases[] = {
      {"a name holding ';'", "x;500;10000;CODE", "x;500", "10000"},
      {"a lower fee", "Ann;500;CODE", "Ann", "500"},
      {"a code of seven digits", "Ann;10000;1234567", nullptr, nullptr},
      {"a fee that is no number", "Ann;ten;CODE", nullptr, nullptr},
      {"no code", "Ann;10000", nullptr, nullptr},
  };
  Player& ann = test::addOnline(world, "Ann");
  Player& bob = test::addOnline(world, "Bob");
  Player& eve = test::addOnline(world, "Eve");
  const std::string code = annWaitsInHerRoom(ann, bob);
  for (const ForgedInvitation& c : cases) {
    SCOPED_TRACE(c.what);
    std::string fields = c.fields;
    if (const auto at = fields.find("CODE"); at != std::string::npos) fields.replace(at, 4, code);
    eve.phone->chat.sendPrivateMessage(bob.id, std::string(kInviteMarker) + ";" + fields, {}, {});
    world.run(0.5);
    if (c.shownName == nullptr) {
      EXPECT_FALSE(bob.shown(kInvitationDialog));
      continue;
    }
    ASSERT_TRUE(bob.shown(kInvitationDialog));
    EXPECT_EQ(textOf(bob, std::string(kInvitationDialog) + "/Text"), std::string(c.shownName) + " invite you to private room.");
    EXPECT_EQ(textOf(bob, std::string(kInvitationDialog) + "/PayoutCoinsText"), c.shownFee);
    bob.tap(std::string(kInvitationDialog) + "/AcceptButton");
    ASSERT_TRUE(world.runUntil([&] { return roomOf(bob) == code; }, 5));
    EXPECT_EQ(bob.gm().payoutCoins, 10000);
    EXPECT_EQ(bob.gm().mode, match::MyGameMode::Quick);
    bob.tap(std::string(kWaiting) + "/CancelButton");
    ASSERT_TRUE(world.runUntil([&] { return bob.rooms().currentRoom() == nullptr && bob.manager->isInLobby; }, 5));
    world.run(1.0);
    bob.gm().mode = match::MyGameMode::Classic;
  }
}

// A code kept from an earlier room would send the friend to a room that is gone or another's.
TEST_F(Invitations, OnlyAPlayerWaitingInHisOwnPrivateRoomChallengesAndHearsWhenTheFriendIsOffline) {
  Player& ann = test::addOnline(world, "Ann");
  Player& bob = test::addOnline(world, "Bob");
  test::befriend(world, ann, bob.id);
  ann.gm().privateRoomID = "12345678";
  ann.tap("MenuScene/FriendsButton");
  ASSERT_TRUE(world.runUntil([&] { return ann.shown("MenuScene/FriendsWindow/List/Row0"); }, 3));
  ann.tap("MenuScene/FriendsWindow/List/Row0/InviteFriendButton");
  world.run(0.5);
  EXPECT_FALSE(bob.shown(kInvitationDialog));
  EXPECT_EQ(textOf(ann, "MenuScene/ChallengeNotice/Text"),
            "Create a private room first: challenges invite friends to it.");

  world.chooseTable(ann, 2, "Classic", 0);
  ASSERT_TRUE(world.runUntil([&] { return ann.times.created.has_value(); }, 5));
  bob.manager->gameObject().destroy();
  world.run(0.1);
  bob.phone->chat.disconnect();
  world.run(1.0);
  challengeFirstFriend(ann);
  EXPECT_EQ(textOf(ann, "MenuScene/ChallengeNotice/Text"), "Your friend is offline.");
}

// The menu's dialog goes with its scene; GameManager must not keep pointing at it.
TEST_F(Invitations, AnInvitationArrivingOutsideTheMenuFindsNoDialogAndIsDropped) {
  Player& ann = test::addOnline(world, "Ann");
  Player& bob = test::addOnline(world, "Bob");
  const std::string code = annWaitsInHerRoom(ann, bob);
  ASSERT_NE(bob.gm().invitationDialog, nullptr);
  bob.device().scenes().loadScene("GameScene");
  world.run(0.1);
  EXPECT_EQ(bob.gm().invitationDialog, nullptr);
  challengeFirstFriend(ann);
  world.run(1.0);
  EXPECT_EQ(roomOf(bob), "(no room)");
  EXPECT_FALSE(bob.device().log().contains("Trying to join room"));
}

}  // namespace
}  // namespace chat
