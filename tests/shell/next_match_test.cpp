// From the menu into the next match, for a guest signed in through the start
// scene against the in-process server: the one player card of menu and match
// opens from the avatars with the buttons each seat gets.
#include <gtest/gtest.h>

#include <string>

#include "account/sign_in_world.h"
#include "config/static_strings.h"
#include "engine/canvas.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/pointer.h"
#include "engine/text.h"
#include "match/game_manager.h"
#include "match/player_object.h"

namespace shell::test {
namespace {

using account::test::Phone;
using account::test::SignInWorld;
using config::StaticStrings;

constexpr const char* kMatchCard = "GameScene/PlayerCard/Window/";
constexpr const char* kMenuCard = "MenuScene/PlayerCard/Window/";
// The opponent of a two-player table sits across the board, at position 2.
constexpr const char* kOwnFrame = "GameScene/Players/Player0";
constexpr const char* kOpponentFrame = "GameScene/Players/Player2";

// The room and chat services this world's server answers to, set before its
// phones start.
struct MatchServiceIds {
  MatchServiceIds() {
    StaticStrings::PhotonAppID = account::test::kRoomsAppId;
    StaticStrings::PhotonChatID = account::test::kChatAppId;
  }
};

class NextMatch : public ::testing::Test {
 protected:
  NextMatch() : phone_(&world_.start("ann")) {
    EXPECT_TRUE(phone_->tap("LoginSplash/LoginCanvas/GuestLoginButton"));
    EXPECT_TRUE(world_.reachMenu(*phone_));
    world_.run(0.5);
    EXPECT_TRUE(phone_->tap("MenuScene/DataProtection/Dialog/DeclineButton"));
  }

  match::GameManager& gm() { return phone_->gm(); }
  std::string text(const std::string& path) {
    const auto view = phone_->automation.read(path);
    return view && view->text ? *view->text : "<no text at " + path + ">";
  }
  // A tap where the player's finger lands: the topmost thing under the
  // object's centre takes it, as in the window.
  bool touch(const std::string& path) {
    engine::GameObject* object = phone_->device->findPath(path);
    return object && engine::tapAt(*phone_->device, engine::placementOf(*object).centre);
  }
  // A two-player table at the lowest fee, filled by a bot: runs until the
  // match has started on this phone.
  void playNextMatch() {
    ASSERT_TRUE(phone_->tap("MenuScene/GameTypeButtons/TwoPlayerButton"));
    world_.run(0.05);
    ASSERT_TRUE(phone_->tap("MenuScene/GameConfiguration/StartButton"));
    ASSERT_TRUE(world_.runUntil([&] { return phone_->scene() == "GameScene"; }, 30));
    world_.run(5.0);
  }

  MatchServiceIds ids_;
  SignInWorld world_;
  Phone* phone_;
};

// The player's own avatar opens his card with the edit button in the menu and
// nothing in a match; an opponent's opens his card with the friend button,
// also while his clock's ring covers the avatar.
TEST_F(NextMatch, TheAvatarsOpenTheOneCardWithTheButtonsOfTheirSeat) {
  ASSERT_TRUE(touch("MenuScene/TopBar/PlayerAvatar"));
  EXPECT_TRUE(phone_->shown(kMenuCard));
  EXPECT_EQ(text(std::string(kMenuCard) + "Name"), gm().nameMy);
  EXPECT_TRUE(phone_->shown(std::string(kMenuCard) + "EditProfileButton"));
  EXPECT_FALSE(phone_->shown(std::string(kMenuCard) + "AddFriendButton"));
  ASSERT_TRUE(phone_->tap(std::string(kMenuCard) + "CloseButton"));

  playNextMatch();
  touch(std::string(kOwnFrame) + "/AvatarButton");
  EXPECT_FALSE(phone_->shown(kMatchCard)) << "the own avatar has no binding in a match";

  ASSERT_TRUE(world_.runUntil([&] { return phone_->shown(std::string(kOpponentFrame) + "/Timer"); }, 60));
  ASSERT_TRUE(touch(std::string(kOpponentFrame) + "/AvatarButton"));
  ASSERT_TRUE(phone_->shown(kMatchCard));
  const match::PlayerObject* bot = nullptr;
  for (const auto& seat : gm().playerObjects)
    if (seat->id != phone_->backend.playerId()) bot = seat.get();
  ASSERT_NE(bot, nullptr);
  EXPECT_EQ(text(std::string(kMatchCard) + "Name"), bot->name);
  EXPECT_EQ(text(std::string(kMatchCard) + "GamesPlayed/Value"),
            std::to_string(bot->data.GetPlayedGamesCount()));
  EXPECT_EQ(text(std::string(kMatchCard) + "Coins/Value"), std::to_string(bot->data.GetCoins()));
  EXPECT_EQ(
      phone_->device->findPath(std::string(kMatchCard) + "Avatar")->getComponent<engine::Image>()->picture,
      bot->avatar);
  EXPECT_TRUE(phone_->shown(std::string(kMatchCard) + "AddFriendButton"));
  EXPECT_FALSE(phone_->shown(std::string(kMatchCard) + "EditProfileButton"));

  ASSERT_TRUE(phone_->tap(std::string(kMatchCard) + "AddFriendButton"));
  EXPECT_TRUE(phone_->log().contains("Add Friend - It's bot!"));
  EXPECT_EQ(text("GameScene/AddedFriendWindow/Text"), "Friend request sent");
  ASSERT_TRUE(phone_->tap(std::string(kMatchCard) + "CloseButton"));
  EXPECT_FALSE(phone_->shown(kMatchCard));
}

}  // namespace
}  // namespace shell::test
