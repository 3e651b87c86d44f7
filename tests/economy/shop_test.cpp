// The chat-pack and emoji shops on a guest session of the in-process server:
// what the player sees, what the server keeps, and the one write per purchase.
#include <gtest/gtest.h>

#include "config/static_strings.h"
#include "economy/coin_format.h"
#include "economy/pack_purchase.h"
#include "economy/shop_window.h"
#include "engine/image.h"
#include "services/fake_backend.h"
#include "signed_in_phone.h"
#include "support/test_device.h"

namespace economy::test {
namespace {

using config::StaticStrings;

// Adds to the signed-in phone a shop window opened on a chosen record, and a dialog object that
// shows whether a purchase was turned down for lack of coins.
class Shop : public SignedInPhone {
 protected:
  // The record is loaded first, so the window is built on the wanted coins and packs. The dialog
  // starts inactive; finding it active later means a purchase raised it. The closing 0.05 s lets
  // the first page build but is shorter than the 0.2 s balance refresh.
  void open(int coins, const std::string& chats = "", const std::string& emoji = "") {
    loadRecord({{"coinsLeaderboard", std::to_string(coins)}, {"Chats", chats}, {"Emoji", emoji}});
    engine::GameObject& root = device().createRoot("Menu");
    dialog_ = &root.addChild("NotEnoughCoinsDialog");
    dialog_->setActive(false);
    gm().dialog = dialog_;
    buildShopWindow(root).setActive(true);
    device().runFor(0.05);
  }
  std::string entry(const std::string& rest) { return "Menu/ShopWindow/" + rest; }

  engine::GameObject* dialog_ = nullptr;
};

struct Purchase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* what;
  const char* tab;   // tapped first, empty for the chats page shown at start
  const char* pack;  // entry path below the window
  // The record field that must receive the pack; the test expects the other one to stay empty.
  const char* key;
  int coins;
  bool bought;
};

class ShopPurchase : public Shop, public ::testing::WithParamInterface<Purchase> {};

TEST_P(ShopPurchase, ExactlyThePriceBuysAndOneCoinShortShowsTheDialog) {
  const Purchase& c = GetParam();
  open(c.coins);
  // An empty string means no tap, as the chats page is already open.
  if (*c.tab) tap(entry(c.tab));
  device().runFor(0.05);  // a page builds its list when first shown
  tap(entry(std::string(c.pack) + "/BuyButton"));
  settle();
  const services::UserData stored = serverData();
  // Guards against a pack landing in the wrong list: pack 0 is written as ";'0'" in both, so only
  // the key tells them apart.
  const std::string otherKey = std::string(c.key) == "Chats" ? "Emoji" : "Chats";
  // With 1000 coins at a price of 1000 nothing is left; with 999 the purchase is refused and all
  // 999 stay, on the phone and on the server.
  EXPECT_EQ(record().GetCoins(), c.bought ? 0 : c.coins);
  EXPECT_EQ(stored.at("coinsLeaderboard"), c.bought ? "0" : std::to_string(c.coins));
  EXPECT_EQ(stored.at(c.key), c.bought ? ";'0'" : "");
  EXPECT_EQ(stored.at(otherKey), "");
  EXPECT_EQ(text(entry(std::string(c.pack) + "/BuyButton/Caption")), c.bought ? "Owned" : "Buy");
  EXPECT_EQ(tappable(entry(std::string(c.pack) + "/BuyButton")), !c.bought);
  EXPECT_EQ(dialog_->activeSelf(), !c.bought);
}

// The first pack of each kind costs 1000, so each pair of rows sits on either side of the limit.
INSTANTIATE_TEST_SUITE_P(
    Packs, ShopPurchase,
    ::testing::Values(Purchase{"chat_at_price", "", "ChatsPage/ChatPack0", "Chats", 1000, true},
                      Purchase{"chat_one_short", "", "ChatsPage/ChatPack0", "Chats", 999, false},
                      Purchase{"emoji_at_price", "Tabs/EmojiTab", "EmojiPage/EmojiPack0", "Emoji", 1000, true},
                      Purchase{"emoji_one_short", "Tabs/EmojiTab", "EmojiPage/EmojiPack0", "Emoji", 999, false}),
    [](const ::testing::TestParamInfo<Purchase>& info) { return std::string(info.param.what); });

TEST_F(Shop, OnlyTheWholeQuotedNumberOwnsAPack) {
  // ";'13'" contains both a 1 and a 3 but must own neither pack 1 nor pack 3. The emoji list owns
  // pack 3, which also shows that the two lists are kept apart.
  open(0, ";'13'", ";'3'");
  EXPECT_EQ(text(entry("ChatsPage/ChatPack1/BuyButton/Caption")), "Buy");
  EXPECT_EQ(text(entry("ChatsPage/ChatPack3/BuyButton/Caption")), "Buy");
  tap(entry("Tabs/EmojiTab"));
  device().runFor(0.05);
  EXPECT_EQ(text(entry("EmojiPage/EmojiPack3/BuyButton/Caption")), "Owned");
  EXPECT_FALSE(tappable(entry("EmojiPage/EmojiPack3/BuyButton")));
  EXPECT_EQ(text(entry("EmojiPage/EmojiPack1/BuyButton/Caption")), "Buy");
}

TEST_F(Shop, ChatEntriesShowNamePriceAndTheirSixMessages) {
  open(0);
  for (int i = 0; i < 6; ++i) {
    const std::string pack = "ChatsPage/ChatPack" + std::to_string(i);
    EXPECT_EQ(text(entry(pack + "/Name")), StaticStrings::chatNames[i]);
    EXPECT_EQ(text(entry(pack + "/Price/Value")), coinFormat(StaticStrings::chatPrices[i]));
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(text(entry(pack + "/Bubbles/Bubble" + std::to_string(k) + "/Text")),
                StaticStrings::chatMessagesExtended[i][k]);
    }
  }
  // The loop takes its expected price from coinFormat itself; this literal checks one price
  // independently of it.
  EXPECT_EQ(text(entry("ChatsPage/ChatPack5/Price/Value")), "250 000");
}

TEST_F(Shop, FivePacksForSaleShowingPictures12To71) {
  open(0);
  tap(entry("Tabs/EmojiTab"));
  device().runFor(0.05);
  EXPECT_EQ(automation_.find(entry("EmojiPage/EmojiPack5")), nullptr);
  for (int i = 0; i < 5; ++i) {
    const std::string pictures = entry("EmojiPage/EmojiPack" + std::to_string(i) + "/Pictures");
    // The count is asserted before the pictures are read by name below.
    ASSERT_EQ(automation_.find(pictures)->children().size(), 12u);
    // Pack i starts at picture 12 * (i + 1): pack 0 shows 12 to 23 and pack 4 shows 60 to 71.
    // Pictures 0 to 11 are in no pack.
    EXPECT_EQ(automation_.read(pictures + "/Emoji0")->picture, "emoji_" + std::to_string(12 * (i + 1)));
    EXPECT_EQ(automation_.read(pictures + "/Emoji11")->picture, "emoji_" + std::to_string(12 * (i + 1) + 11));
  }
}

TEST_F(Shop, TheSelectedTabIsDarkAndShowsItsPage) {
  open(0);
  const engine::Color selected{0, 0, 0, 150.0 / 255.0};
  auto tint = [&](const char* tab) { return automation_.find(entry(tab))->getComponent<engine::Image>()->tint; };
  EXPECT_EQ(tint("Tabs/ChatsTab"), selected);
  EXPECT_EQ(tint("Tabs/EmojiTab"), engine::Color{});
  tap(entry("Tabs/EmojiTab"));
  // No frame runs between the tap and these checks, so the tab has to switch within the tap
  // itself.
  EXPECT_EQ(tint("Tabs/EmojiTab"), selected);
  EXPECT_EQ(tint("Tabs/ChatsTab"), engine::Color{});
  EXPECT_TRUE(shown(entry("EmojiPage")));
  EXPECT_FALSE(shown(entry("ChatsPage")));
}

TEST_F(Shop, TheBalanceFollowsTheCoinsEveryFifthOfASecond) {
  open(5000);
  // Only 0.05 s have passed since opening, so the label has not been refreshed yet.
  EXPECT_EQ(text(entry("CoinsFrame/Value")), "0");
  device().runFor(0.2);
  EXPECT_EQ(text(entry("CoinsFrame/Value")), "5 000");
  tap(entry("ChatsPage/ChatPack1/BuyButton"));
  // Pack 1 costs the whole 5000, but the label keeps the old figure until its next refresh.
  EXPECT_EQ(text(entry("CoinsFrame/Value")), "5 000");
  device().runFor(0.2);
  EXPECT_EQ(text(entry("CoinsFrame/Value")), "0");
}

// The backend refuses: it must hold neither the charge nor the pack, and
// then both once it accepts.
TEST(ShopRefusedWrite, NoChargeWithoutThePackAndBothOnceAccepted) {
  testing_support::TestDevice device("refused");
  // This backend can be told to fail a named call, which the refusal needs.
  services::FakeBackend backend(*device);
  services::ServiceHub::of(*device).backend = &backend;
  std::string id;
  backend.loginWithCustomId("refused-device", [&](const services::SignInResult& r) { id = r.playerId; }, {});
  device->runFor(0.1);
  // Server and phone start from the same values, so a later difference can come only from the
  // purchase.
  backend.setUserData(id, {{"coinsLeaderboard", "1000"}, {"Chats", ""}});
  match::GameManager::Instance().myPlayerData =
      account::MyPlayerData(account::MyPlayerData::Map{{"coinsLeaderboard", "1000"}, {"Chats", ""}});
  backend.setFailure("updateUserData", {"DENIED", "not now"});
  // True comes back although the backend refuses the write, so it does not mean that the server
  // holds the purchase.
  ASSERT_TRUE(buyPack(PackList::Chats, 0, 1000));
  device->runFor(1.0);
  EXPECT_EQ(backend.userData(id).at("coinsLeaderboard"), "1000");
  EXPECT_EQ(backend.userData(id).at("Chats"), "");
  backend.clearFailure("updateUserData");
  // The test does not buy again: the refused write has to be sent once more by itself within these
  // 6 s, carrying charge and pack together.
  device->runFor(6.0);
  EXPECT_EQ(backend.userData(id).at("coinsLeaderboard"), "0");
  EXPECT_EQ(backend.userData(id).at("Chats"), ";'0'");
  // Zero means that no write is still waiting for an answer.
  EXPECT_EQ(match::GameManager::Instance().gameStartUserDataUpdateCounter, 0);
}

}  // namespace
}  // namespace economy::test
