// The player data record: its getters and encodings, the one write path with
// its pending-writes counter and spaced re-sends, and the data operations.
#include <gtest/gtest.h>

#include "account/my_player_data.h"
#include "account/static_game_variables_controller.h"
#include "account/user_data_writes.h"
#include "record_fixture.h"

namespace account::test {
namespace {

using Map = MyPlayerData::Map;

// The quotes are part of what is searched for, so '1' is not found inside '10', nor '2' inside
// '12'. The semicolon plays no part in the search, as the bare "'7'" shows.
TEST(OwnedItems, OwnershipIsASubstringTestOfTheQuotedIndex) {
  struct Case {
    const char* list;
    int index;
    bool owned;
  };
  const Case cases[] = {
      {";'1';'10'", 1, true},  {";'1';'10'", 10, true}, {";'1';'10'", 0, false},
      {";'1';'10'", 11, false}, {"", 0, false},          {";'0';'3'", 3, true},
      {";'0';'3'", 30, false}, {"'7'", 7, true},         {";'12'", 2, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MyPlayerData::ownsItem(c.list, c.index), c.owned) << c.list << " / " << c.index;
  }
  EXPECT_EQ(MyPlayerData::ownedItemEntry(3), ";'3'");
}

// A record without a map and one with an empty map differ only in the games count, which is -1 for
// the first and 0 for the second.
TEST(Getters, DefaultsForAMissingMapOrKey) {
  const MyPlayerData none;
  EXPECT_EQ(none.GetCoins(), 0);
  EXPECT_EQ(none.GetPlayedGamesCount(), -1);
  EXPECT_EQ(none.GetEmoji(), "error");
  EXPECT_EQ(none.GetPlayerName(), "Error");
  const MyPlayerData empty(Map{});
  EXPECT_EQ(empty.GetCoins(), 0);
  EXPECT_EQ(empty.GetPlayedGamesCount(), 0);
  EXPECT_EQ(empty.GetEmoji(), "error");
  EXPECT_EQ(empty.GetPlayerName(), "Error");
  // A key that is held wins over the default even when its value is empty, and a negative coin
  // count is passed on unclamped.
  const MyPlayerData full(Map{{"coinsLeaderboard", "-40"}, {"GamesPlayed", "12"}, {"Emoji", ""}, {"PlayerName", "Ann"}});
  EXPECT_EQ(full.GetCoins(), -40);
  EXPECT_EQ(full.GetPlayedGamesCount(), 12);
  EXPECT_EQ(full.GetEmoji(), "");
  EXPECT_EQ(full.GetPlayerName(), "Ann");
}

using Record = RecordFixture;

TEST_F(Record, InitialDataInItsOrderWithoutAName) {
  const MyPlayerData::Entries guest = MyPlayerData::InitialUserData(false);
  // The entries are compared as a sequence, so their order counts too. The tick value can be
  // matched exactly because the device's clock does not move between the two calls.
  const MyPlayerData::Entries expected = {
      {"TotalEarnings", "0"}, {"Chats", ""},          {"Emoji", ""},          {"coinsLeaderboard", "5000"},
      {"AvatarIndex", "0"},   {"GamesPlayed", "0"},   {"TwoPlayerWins", "0"}, {"FourPlayerWins", "0"},
      {"TitleFirstLogin", "1"}, {"FortuneWheelLastFreeTime", std::to_string(device_->localClockTicks())},
  };
  EXPECT_EQ(guest, expected);
  const MyPlayerData::Entries social = MyPlayerData::InitialUserData(true);
  // Positions 3 and 4 are the coins and the avatar, the two entries checked for the social player.
  EXPECT_EQ(social[3].second, "20000");
  EXPECT_EQ(social[4].second, "fb");
}

TEST_F(Record, ChangesShowLocallyAtOnceAndOnlyForKeysAlreadyHeld) {
  record() = MyPlayerData(Map{{"coinsLeaderboard", "700"}});
  manager_->addCoinsRequest(-500);
  // 700 - 500 gives 200 at once, and the next change builds on that local value to reach 250, not
  // on anything the backend has confirmed.
  EXPECT_EQ(record().GetCoins(), 200);  // before the backend answered
  EXPECT_EQ(gm().gameStartUserDataUpdateCounter, 1);
  manager_->addCoinsRequest(50);  // the second change sees the first
  EXPECT_EQ(record().GetCoins(), 250);

  manager_->updateBoughtChats(1);  // "Chats" is not held: only the backend learns it
  EXPECT_FALSE(record().value("Chats"));
  device_->runFor(0.1);
  // The counter is back at 0 only when every write has been answered, so the stored values below
  // are final.
  EXPECT_EQ(gm().gameStartUserDataUpdateCounter, 0);
  EXPECT_EQ(stored().at("coinsLeaderboard"), "250");
  EXPECT_EQ(stored().at("Chats"), ";'1'");
}

TEST_F(Record, BoughtItemsAppendInPurchaseOrder) {
  record() = MyPlayerData(Map{{"Chats", ""}, {"Emoji", ""}});
  manager_->updateBoughtChats(1);
  manager_->updateBoughtChats(10);
  manager_->UpdateBoughtEmojis(0);
  // Item 10 is added as a further entry behind item 1, in the order bought.
  EXPECT_EQ(record().GetChats(), ";'1';'10'");
  EXPECT_EQ(record().GetEmoji(), ";'0'");
  // The 0 in '10' must not count as owning item 0.
  EXPECT_FALSE(MyPlayerData::ownsItem(record().GetChats(), 0));
}

TEST_F(Record, LastFortuneTimeWithoutTheKeyWritesTheCurrentTicksEachCall) {
  record() = MyPlayerData(Map{{"coinsLeaderboard", "1"}});
  const std::int64_t before = device_->localClockTicks();
  // This getter also writes: without the key it returns the current ticks and sends them to the
  // backend. The local record does not gain the key, so the next call a second later makes a new
  // value.
  const std::string first = record().GetLastFortuneTime();
  EXPECT_EQ(first, std::to_string(before));
  device_->runFor(1.0);
  EXPECT_EQ(stored().at("FortuneWheelLastFreeTime"), first);
  const std::string second = record().GetLastFortuneTime();
  EXPECT_EQ(std::stoll(second), before + 10000000);  // one second later, in ticks
  record() = MyPlayerData(Map{{"FortuneWheelLastFreeTime", "42"}});
  // A held value comes back unchanged, however old it is.
  EXPECT_EQ(record().GetLastFortuneTime(), "42");
}

// A backend that refuses for good must see spaced re-sends, not a flood; the
// counter stays up until it accepts, and the write then lands.
TEST_F(Record, RefusedWritesAreResentWithACappedBackOffUntilAccepted) {
  // The failure stands for every call until it is cleared, so each re-send is refused as well.
  backend_.setFailure("updateUserData", {"DENIED", "not now"});
  record() = MyPlayerData(Map{{"coinsLeaderboard", "100"}});
  manager_->addCoinsRequest(5);
  device_->runFor(10.0);
  // Sent at 0, re-sent after 0.1, 0.2, 0.4, 0.8, 1.6, 3.2 and then every 5 s (at 11.3 s).
  EXPECT_EQ(calls("updateUserData"), 7);
  // Re-sends belong to the same pending write, so seven attempts still count as one.
  EXPECT_EQ(gm().gameStartUserDataUpdateCounter, 1);
  device_->runFor(10.0);
  // The two added sends fall at 11.3 and 16.3 s.
  EXPECT_EQ(calls("updateUserData"), 9);
  backend_.clearFailure("updateUserData");
  // The next send is due at 21.3 s, and 5.1 s is longer than the longest gap, so one accepted
  // attempt is certain to fall within this run.
  device_->runFor(5.1);
  EXPECT_EQ(gm().gameStartUserDataUpdateCounter, 0);
  EXPECT_EQ(stored().at("coinsLeaderboard"), "105");
  EXPECT_TRUE(device_->log().contains("Data updated error not now"));
}

TEST(ResendDelay, DoublesFromATenthToFiveSeconds) {
  // The index is the number of failures so far. None and one both give 0.1 s, and from there each
  // failure doubles the delay: the sixth gives 3.2 s, and the seventh would give 6.4 s but is
  // capped at 5.
  const double expected[] = {0.1, 0.1, 0.2, 0.4, 0.8, 1.6, 3.2, 5.0, 5.0};
  for (int failures = 0; failures < 9; ++failures) EXPECT_DOUBLE_EQ(resendDelay(failures), expected[failures]);
}

TEST_F(Record, AbandonedWritesNeitherResendNorTouchTheCounter) {
  backend_.setFailure("updateUserData", {"DENIED", "not now"});
  record() = MyPlayerData(Map{});
  manager_->addCoinsRequest(5);
  // The run stops after the first refusal and before the re-send due at 0.1 s, so a write is still
  // waiting when it is abandoned.
  device_->runFor(0.05);
  UserDataWrites::of(*device_).abandonAll();
  // The counter is reset after the writes are abandoned. A late re-send or answer would show below
  // as a second call or a counter other than 0.
  gm().resetAllData();
  backend_.clearFailure("updateUserData");
  device_->runFor(10.0);
  EXPECT_EQ(calls("updateUserData"), 1);
  EXPECT_EQ(gm().gameStartUserDataUpdateCounter, 0);
}

TEST_F(Record, DisplayNameIsTheAccountIdAndIsAskedAgainWhenRefused) {
  backend_.setFailure("updateDisplayName", {"DENIED", "busy"});
  manager_->updateDisplayName();
  device_->runFor(1.0);
  EXPECT_EQ(calls("updateDisplayName"), 4);  // at 0, 0.1, 0.3 and 0.7 s
  backend_.clearFailure("updateDisplayName");
  // The failure is cleared at 1.0 s and the fifth request goes out at 1.5 s, which is the one
  // accepted.
  device_->runFor(1.0);
  EXPECT_TRUE(device_->log().contains("Title Display name updated successfully " + playerId_));
  device_->runFor(10.0);
  // Ten more seconds bring no further request, so acceptance ends the asking.
  EXPECT_EQ(calls("updateDisplayName"), 5);
}

TEST_F(Record, OwnRecordSetsTheShownNameAndPicture) {
  device_->createRoot(std::string(StaticGameVariablesController::kObjectName))
      .addComponent<StaticGameVariablesController>();
  gm().facebookAvatar = "url:https://pictures.example/me.png";
  // An index in range picks that avatar and "fb" takes the picture set just above. A number out of
  // range and a text that is no number both fall back to avatar_0.
  const struct {
    const char* index;
    const char* picture;
  } cases[] = {{"3", "avatar_3"}, {"fb", "url:https://pictures.example/me.png"}, {"99", "avatar_0"}, {"x", "avatar_0"}};
  for (const auto& c : cases) {
    // The second argument marks the record as the player's own, and building such a record is
    // enough to set the shown name and picture.
    MyPlayerData own(Map{{"AvatarIndex", c.index}, {"PlayerName", "Ann"}}, true);
    EXPECT_EQ(gm().avatarMy, c.picture) << c.index;
    EXPECT_EQ(gm().nameMy, "Ann");
  }
  gm().nameMy = "kept";
  // Without that mark, building another player's record must leave the shown name alone.
  MyPlayerData other(Map{{"PlayerName", "Bob"}});
  EXPECT_EQ(gm().nameMy, "kept");
}

TEST_F(Record, LoadReplacesTheRecordAndOpensTheMenuOnlyInTheLobby) {
  // An empty scene under the menu's name is enough, since only the switch to it is looked at.
  device_->scenes().registerScene("MenuScene", [](engine::Device&, engine::GameObject&) {});
  backend_.setUserData(playerId_, {{"coinsLeaderboard", "900"}, {"PlayerName", "Ann"}});
  manager_->getPlayerDataRequest();
  device_->runFor(1.0);
  EXPECT_EQ(record().GetCoins(), 900);
  EXPECT_EQ(gm().nameMy, "Ann");
  manager_->isInMaster = true;
  device_->runFor(1.0);
  // The data is loaded and the master server reached, but the menu must still wait for the lobby.
  EXPECT_NE(device_->scenes().activeScene(), "MenuScene");
  manager_->isInLobby = true;
  // The menu has to follow within 0.11 s of the lobby flag, without a second request for the data.
  device_->runFor(0.11);
  EXPECT_EQ(device_->scenes().activeScene(), "MenuScene");
}

TEST_F(Record, FailedLoadKeepsTheStartScreenAndLogs) {
  backend_.setFailure("getUserData", {"DENIED", "no such account"});
  manager_->getPlayerDataRequest();
  device_->runFor(1.0);
  // After a refused load the record holds no map at all, which is not the same as an empty one.
  EXPECT_FALSE(record().data);
  EXPECT_TRUE(device_->log().contains("Data updated error no such account"));
}

}  // namespace
}  // namespace account::test
