/*
 * Checks how a newly built seat gets its player data: a bot id yields made-up statistics on the
 * spot, while other ids send a request to the backend that is answered on a later frame. The
 * fixture puts a fake backend into the device's service hub before each test. Tests prepare the
 * answer first, build the seat, then run the device so that the answer can arrive.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/log.h"
#include "match/player_object.h"
#include "services/fake_backend.h"
#include "services/service_hub.h"
#include "support/test_device.h"

namespace {

using account::MyPlayerData;
using match::PlayerObject;
using testing_support::TestDevice;

// backend is built from device, so device must stay declared first; members are destroyed in
// reverse, which also ends the backend before its device.
struct Seats : ::testing::Test {
  TestDevice device;
  services::FakeBackend backend{*device};

  void SetUp() override { services::ServiceHub::of(*device).backend = &backend; }

  int stat(const PlayerObject& seat, std::string_view key) {
    // A missing key reads as -1, below every lower bound checked here, so an absent statistic
    // fails the test.
    return std::stoi(seat.data.value(key).value_or("-1"));
  }
};

TEST_F(Seats, BotIdAnywhereMakesABotWithInventedStatistics) {
  for (const char* id : {"_BOT0", "room_BOT2", "x_BOTy"}) {
    PlayerObject seat("Bot", id, "avatar_1");
    EXPECT_TRUE(seat.isBot) << id;
    ASSERT_TRUE(seat.data.data) << id;
    EXPECT_GE(stat(seat, MyPlayerData::GamesPlayedKey), 500);
    EXPECT_LE(stat(seat, MyPlayerData::GamesPlayedKey), 999);
    for (auto key : {MyPlayerData::TwoPlayerWinsKey, MyPlayerData::FourPlayerWinsKey}) {
      EXPECT_GE(stat(seat, key), 1);
      EXPECT_LE(stat(seat, key), 249);
    }
    const int earnings = stat(seat, MyPlayerData::TotalEarningsKey);
    // Amounts are whole hundreds, so the upper bound is 4999900 and not 4999999.
    EXPECT_EQ(earnings % 100, 0);
    EXPECT_GE(earnings, 1000000);
    EXPECT_LE(earnings, 4999900);
    const int coins = stat(seat, MyPlayerData::CoinsKey);
    EXPECT_EQ(coins % 100, 0);
    EXPECT_GE(coins, 100);
    EXPECT_LE(coins, 999900);
  }
  EXPECT_TRUE(backend.calls().empty()) << "a bot's record is never asked for";
}

TEST_F(Seats, LowerCaseBotLettersAreAHumanWhoseDataIsRequested) {
  backend.setUserData("player_bot1", {{"PlayerName", "Bottle"}, {"coinsLeaderboard", "900"}});
  PlayerObject seat("Bottle", "player_bot1", "avatar_2");
  EXPECT_FALSE(seat.isBot);
  EXPECT_TRUE(device->log().contains("Get player data request: player_bot1"));
  EXPECT_FALSE(seat.data.data) << "the answer arrives on a later frame";
  device->runFor(0.1);
  EXPECT_EQ(seat.data.GetPlayerName(), "Bottle");
  EXPECT_EQ(seat.data.GetCoins(), 900);
}

TEST_F(Seats, FailedDataRequestLeavesThePlayableSeatWithoutData) {
  backend.setFailure("getUserData", {"NOT_FOUND", "account not found"});
  PlayerObject seat("Ann", "ann", "avatar_3");
  device->runFor(0.1);
  EXPECT_FALSE(seat.data.data);
  EXPECT_TRUE(device->log().contains("Data updated error account not found"));
  EXPECT_EQ(seat.data.GetPlayedGamesCount(), -1);
}

TEST_F(Seats, AnswerForASeatAlreadyReplacedIsDropped) {
  backend.setUserData("ann", {{"PlayerName", "Ann"}});
  auto seat = std::make_unique<PlayerObject>("Ann", "ann", "");
  // Destroys the seat while its request is still unanswered.
  seat.reset();
  device->runFor(0.1);  // would write into the freed seat without the guard
  SUCCEED();
}

}  // namespace
