/*
 * Checks the record that the menu, the waiting screen and the match share on one device: its
 * initial values, what a reset clears or keeps, and its separation between devices. Instance()
 * answers for the current device, so a device has to exist before the record is read, and a scope
 * selects one when there are several. The reset test first fills fields with values unlike the
 * cleared state, so that a cleared field and a kept one can be told apart. The last test pins the
 * enum names that match keys are built from.
 */
#include <gtest/gtest.h>

#include "engine/device.h"
#include "engine/game_object.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "support/test_device.h"

namespace {

using match::GameManager;
using testing_support::TestDevice;

TEST(GameManager, StartsWithItsInitialValues) {
  TestDevice device;
  const GameManager& gm = GameManager::Instance();
  EXPECT_EQ(gm.type, match::MyGameType::TwoPlayer);
  EXPECT_EQ(gm.mode, match::MyGameMode::Classic);
  EXPECT_EQ(gm.requiredPlayers, 4);
  EXPECT_EQ(gm.payoutCoins, 15000000);
  EXPECT_EQ(gm.readyPlayersCount, 1);
  EXPECT_EQ(gm.GameScene, "SoccerScene");
  EXPECT_EQ(gm.playerTime, 20.0);
  EXPECT_FALSE(gm.myPlayerData.data.has_value()) << "an empty record, no map";
  for (const auto& id : gm.opponentsIDs) EXPECT_FALSE(id.has_value());
  // Comparing addresses shows that it is the same object and not an equal copy.
  EXPECT_EQ(&GameManager::Instance(), &gm) << "one instance per device";
}

TEST(GameManager, ResetPutsBackTheWaitingStateAndKeepsTheRest) {
  TestDevice device;
  GameManager& gm = GameManager::Instance();
  // Everything reset touches...
  gm.gameStartUserDataUpdateCounter = 3;
  gm.readyPlayersCount = 4;
  gm.gameSceneStarted = true;
  gm.opponentsIDs = {"A", "B", "C"};
  gm.opponentsNames = {"Ann", "Ben", "Cy"};
  gm.opponentsAvatars = {"avatar_1", "avatar_2", "avatar_3"};
  gm.currentPlayersCount = 4;
  gm.opponentDisconnected = true;
  gm.offlineMode = true;
  // ...and a sample of what it must keep.
  gm.type = match::MyGameType::FourPlayer;
  gm.mode = match::MyGameMode::Quick;
  gm.payoutCoins = 10000;
  gm.JoinedByID = true;
  gm.nameMy = "Ann";
  gm.myPlayerData = account::MyPlayerData(account::MyPlayerData::Map{{"coinsLeaderboard", "7000"}});
  gm.botDiceValues = {6, 1};
  gm.botDelays = {2.0, 2.5};
  gm.playerObjects.push_back(std::make_shared<match::PlayerObject>("Bot", "_BOT0", ""));
  gm.currentPlayer = gm.playerObjects.back();
  gm.roomOwner = true;

  gm.resetAllData();

  EXPECT_EQ(gm.gameStartUserDataUpdateCounter, 0);
  // This count restarts at 1, as in a new record, while the player count further down goes to 0.
  EXPECT_EQ(gm.readyPlayersCount, 1);
  EXPECT_FALSE(gm.gameSceneStarted);
  for (int k = 0; k < 3; ++k) {
    EXPECT_FALSE(gm.opponentsIDs[k].has_value());
    EXPECT_EQ(gm.opponentsNames[k], "");
    EXPECT_EQ(gm.opponentsAvatars[k], "");
  }
  EXPECT_EQ(gm.currentPlayersCount, 0);
  EXPECT_FALSE(gm.opponentDisconnected);
  EXPECT_FALSE(gm.offlineMode);

  EXPECT_EQ(gm.type, match::MyGameType::FourPlayer);
  EXPECT_EQ(gm.mode, match::MyGameMode::Quick);
  EXPECT_EQ(gm.payoutCoins, 10000);
  EXPECT_TRUE(gm.JoinedByID);
  EXPECT_EQ(gm.nameMy, "Ann");
  // The map holds the coins as the text "7000" under coinsLeaderboard, and GetCoins() returns them
  // as a number, so this also shows that the content is still readable.
  EXPECT_EQ(gm.myPlayerData.GetCoins(), 7000) << "the loaded record survives leaving a match";
  EXPECT_EQ(gm.botDiceValues.size(), 2u);
  EXPECT_EQ(gm.playerObjects.size(), 1u);
  EXPECT_NE(gm.currentPlayer, nullptr);
  EXPECT_TRUE(gm.roomOwner) << "cleared by the leave paths themselves, not by the reset";
}

TEST(GameManager, TwoDevicesInOneProcessHaveTheirOwnRecord) {
  TestDevice alice("alice"), bob("bob");
  {
    engine::DeviceScope scope(*alice);
    GameManager::Instance().nameMy = "Alice";
    GameManager::Instance().payoutCoins = 500;
  }
  {
    engine::DeviceScope scope(*bob);
    // Alice's name and her 500 coins must not show up here: bob's record still has its defaults,
    // and the later scope on alice finds her name unchanged.
    EXPECT_EQ(GameManager::Instance().nameMy, "");
    EXPECT_EQ(GameManager::Instance().payoutCoins, 15000000);
  }
  engine::DeviceScope scope(*alice);
  EXPECT_EQ(GameManager::Instance().nameMy, "Alice");
}

TEST(GameEnums, NamesUsedInMatchKeys) {
  EXPECT_EQ(match::toString(match::MyGameMode::Classic), "Classic");
  EXPECT_EQ(match::toString(match::MyGameMode::Master), "Master");
  EXPECT_EQ(match::toString(match::MyGameMode::Quick), "Quick");
  EXPECT_EQ(match::toString(match::MyGameType::TwoPlayer), "TwoPlayer");
  EXPECT_EQ(match::toString(match::MyGameType::FourPlayer), "FourPlayer");
}

}  // namespace
