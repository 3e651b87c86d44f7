// The menu's leaderboard window over the in-process server: ranks, names, coins and the own line.
#include <gtest/gtest.h>

#include "config/static_strings.h"
#include "sim/sim_steps.h"
#include "social_world.h"

namespace account::test {
namespace {

const std::vector<std::string> kRow{"Position", "FriendName", "CoinsCount"};

class Leaderboard : public ::testing::Test {
 protected:
  // A ranked player who never opens the game's menu: only his record.
  void addRanked(const std::string& name, int coins, bool named = true) {
    sim::Phone& phone = world.world().addPhone(name);
    sim::signInGuest(world.world(), phone, "guest-" + name);
    services::UserData data{{"coinsLeaderboard", std::to_string(coins)}};
    if (named) data["PlayerName"] = name;
    write(phone, data);
  }
  void write(sim::Phone& phone, const services::UserData& data) {
    sim::Done written;
    phone.backend.updateUserData(data, written.ok(), written.err());
    ASSERT_TRUE(world.runUntil([&] { return written.calls > 0; }, 5) && written.succeeded);
  }
  // The player as shown in the menu, with his coins on the server and on the device.
  Player& addPlayer(const std::string& name, int coins) {
    Profile profile;
    profile.coins = coins;
    Player& player = world.addPlayer(name, profile);
    write(*player.phone, {{"coinsLeaderboard", std::to_string(coins)}});
    return player;
  }
  void open(Player& player) {
    player.tap("MenuScene/LeaderboardsButton");
    world.run(2.0);
  }
  std::vector<std::string> rows(Player& player) { return shownRows(player, kLeaderboardList, kRow); }
  std::string ownLine(Player& player) {
    const std::string line = "MenuScene/LeaderboardsWindow/MyLine/";
    return textAt(player, line + "Position") + "|" + textAt(player, line + "Name") + "|" +
           textAt(player, line + "Coins");
  }

  LobbyWorld world;
};

TEST_F(Leaderboard, RanksEveryPlayerWithNameAndCoinsAndTheOwnLine) {
  addRanked("Rich", 900000);
  Player& me = addPlayer("Me", 500000);
  addRanked("Poor", 1000);
  open(me);
  EXPECT_TRUE(me.shown("MenuScene/LeaderboardsWindow"));
  EXPECT_EQ(rows(me), (std::vector<std::string>{"1.|Rich|900000", "2.|Me|500000", "3.|Poor|1000"}));
  EXPECT_EQ(ownLine(me), "2.|Me|500000");
  me.tap("MenuScene/LeaderboardsWindow/CloseButton");
  world.run(0.1);
  EXPECT_FALSE(me.shown("MenuScene/LeaderboardsWindow"));
  EXPECT_TRUE(rows(me).empty());
}

TEST_F(Leaderboard, APlayerBelowTheTopSeesHisPlaceOnHisOwnLine) {
  const int top = config::StaticStrings::showLeaderboardsPlayersCount;
  for (int i = 0; i < top; ++i) addRanked("P" + std::to_string(i), 10000 + i);
  Player& me = addPlayer("Me", 500);
  open(me);
  const auto shown = rows(me);
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(top));
  for (int r = 1; r <= top; ++r) {
    EXPECT_EQ(shown[static_cast<std::size_t>(r - 1)].substr(0, std::to_string(r).size() + 1), std::to_string(r) + ".");
  }
  EXPECT_EQ(ownLine(me), std::to_string(top + 1) + ".|Me|500");
}

TEST_F(Leaderboard, ARecordWithoutANameHidesItsRowAndTheOthersKeepTheirNumbers) {
  addRanked("First", 3000);
  addRanked("Nameless", 2000, false);
  Player& me = addPlayer("Me", 1000);
  open(me);
  EXPECT_EQ(rows(me), (std::vector<std::string>{"1.|First|3000", "3.|Me|1000"}));
}

// Display names are their owners' to set: one naming another player changes neither row nor own
// line (the server itself refuses one that is another account's id).
TEST_F(Leaderboard, ADisplayNameOfItsOwnersChoosingChangesNoRow) {
  addRanked("Rich", 900000);
  Player& me = addPlayer("Me", 500000);
  Player& forger = addPlayer("Forger", 100);
  sim::Done renamed;
  forger.phone->backend.updateDisplayName("Me", [&](const std::string&) { renamed.ok()(); }, renamed.err());
  ASSERT_TRUE(world.runUntil([&] { return renamed.calls > 0; }, 5) && renamed.succeeded);
  open(me);
  EXPECT_EQ(rows(me), (std::vector<std::string>{"1.|Rich|900000", "2.|Me|500000", "3.|Forger|100"}));
  EXPECT_EQ(ownLine(me), "2.|Me|500000");
}

}  // namespace
}  // namespace account::test
