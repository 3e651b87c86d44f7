// From the menu into the next match, for a guest signed in through the start
// scene against the in-process server: packs bought with the shop's buttons
// are offered by the match's quick-chat picker, and the one player card of
// menu and match opens from the avatars with the buttons each seat gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

constexpr const char* kShop = "MenuScene/ShopWindow/";
constexpr const char* kPicker = "GameScene/ChatWindow/";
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
  void setCoins(int coins) {
    engine::DeviceScope scope(*phone_->device);
    gm().myPlayerData.UpdateUserData({{"coinsLeaderboard", std::to_string(coins)}});
    world_.run(1.0);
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
  // The texts or emoji pictures the picker offers, in order.
  std::vector<std::string> offered(const std::string& list) {
    std::vector<std::string> out;
    for (const auto& button : phone_->device->findPath(kPicker + list)->children()) {
      if (engine::GameObject* label = button->child("Label"))
        out.push_back(label->getComponent<engine::Text>()->text);
      else
        out.push_back(button->getComponent<engine::Image>()->picture);
    }
    return out;
  }

  MatchServiceIds ids_;
  SignInWorld world_;
  Phone* phone_;
};

std::vector<std::string> emojiPictures(int count) {
  std::vector<std::string> pictures;
  for (int g = 0; g < count; ++g) pictures.push_back("emoji_" + std::to_string(g));
  return pictures;
}

struct Purchase {
  const char* what;
  int coins;
  bool tapChat;   // the buy button of chat pack 0
  bool tapEmoji;  // the buy button of emoji pack 0 (picture pack 1)
  bool chatOwned;
  bool emojiOwned;
};

class NextMatchPurchase : public NextMatch, public ::testing::WithParamInterface<Purchase> {};

TEST_P(NextMatchPurchase, ThePickerOffersThePacksBoughtInTheShop) {
  const Purchase& c = GetParam();
  setCoins(c.coins);
  ASSERT_TRUE(phone_->tap("MenuScene/MenuButtons/ShopButton"));
  world_.run(0.5);
  if (c.tapChat) {
    ASSERT_TRUE(phone_->tap(std::string(kShop) + "ChatsPage/ChatPack0/BuyButton"));
  }
  ASSERT_TRUE(phone_->tap(std::string(kShop) + "Tabs/EmojiTab"));
  world_.run(0.05);
  if (c.tapEmoji) {
    ASSERT_TRUE(phone_->tap(std::string(kShop) + "EmojiPage/EmojiPack0/BuyButton"));
  }
  ASSERT_TRUE(phone_->tap(std::string(kShop) + "CloseButton"));
  world_.run(1.0);
  const int spent =
      (c.chatOwned ? StaticStrings::chatPrices[0] : 0) + (c.emojiOwned ? StaticStrings::emojisPrices[0] : 0);
  EXPECT_EQ(gm().myPlayerData.GetCoins(), c.coins - spent);

  playNextMatch();
  ASSERT_TRUE(phone_->tap("GameScene/ChatButton"));
  EXPECT_TRUE(phone_->shown("GameScene/ChatWindow"));
  std::vector<std::string> wanted(StaticStrings::chatMessages.begin(), StaticStrings::chatMessages.end());
  if (c.chatOwned) {
    const auto& pack = StaticStrings::chatMessagesExtended[0];
    wanted.insert(wanted.end(), pack.begin(), pack.end());
  }
  EXPECT_EQ(offered("Texts"), wanted);
  EXPECT_EQ(offered("Emoji"), emojiPictures(c.emojiOwned ? 24 : 12));
}

INSTANTIATE_TEST_SUITE_P(Shop, NextMatchPurchase,
                         ::testing::Values(Purchase{"bought_chat_pack_0", 5000, true, false, true, false},
                                           Purchase{"bought_emoji_pack_0", 5000, false, true, false, true},
                                           Purchase{"one_coin_short_of_each", 999, true, true, false, false},
                                           Purchase{"nothing_bought", 5000, false, false, false, false}),
                         [](const ::testing::TestParamInfo<Purchase>& info) {
                           return std::string(info.param.what);
                         });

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
