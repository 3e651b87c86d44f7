// Re-sends of refused writes carry the values of now: an earlier write that
// lands after a later one must not bring back what the later one replaced.
#include <gtest/gtest.h>

#include "account/my_player_data.h"
#include "record_fixture.h"

namespace account::test {
namespace {

using Map = MyPlayerData::Map;
using Resend = RecordFixture;

// Spend 300 of 1000, then earn 50, both refused; the backend comes back
// between the two first re-sends, so the earlier write lands last.
TEST_F(Resend, AnEarlierWriteLandingLastKeepsTheLaterBalance) {
  backend_.setFailure("updateUserData", {"DENIED", "not now"});
  record() = MyPlayerData(Map{{"coinsLeaderboard", "1000"}});
  manager_->addCoinsRequest(-300);
  device_->runFor(0.05);
  manager_->addCoinsRequest(50);
  device_->runFor(0.09);  // the first write's re-send has been refused again
  backend_.clearFailure("updateUserData");
  device_->runFor(2.0);
  EXPECT_EQ(gm().gameStartUserDataUpdateCounter, 0);
  EXPECT_EQ(stored().at("coinsLeaderboard"), "750");
  EXPECT_EQ(record().GetCoins(), 750);
}

// Keys the record does not hold (a sign-in's first writes into an empty
// record) are re-sent as they were written.
TEST_F(Resend, KeysTheRecordDoesNotHoldGoOutAsWritten) {
  backend_.setFailure("updateUserData", {"DENIED", "not now"});
  record() = MyPlayerData();
  record().UpdateUserData({{"TitleFirstLogin", "1"}, {"Chats", ";'2'"}});
  device_->runFor(0.3);
  backend_.clearFailure("updateUserData");
  device_->runFor(2.0);
  EXPECT_EQ(gm().gameStartUserDataUpdateCounter, 0);
  EXPECT_EQ(stored().at("TitleFirstLogin"), "1");
  EXPECT_EQ(stored().at("Chats"), ";'2'");
  EXPECT_FALSE(record().value("Chats"));
}

}  // namespace
}  // namespace account::test
