// The waiting screen's own rules: the short coin form, the seats shown for each table, and the
// start events that load the match scene once.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/device.h"
#include "engine/random.h"
#include "engine/scene_manager.h"
#include "lobby/coin_text.h"
#include "lobby/play_fab_manager.h"
#include "lobby_world.h"

namespace lobby::test {
namespace {

// The decimal is cut, not rounded: 999999 is 999.999 thousands and gives "999.9k", not "1000k".
// 1050 is no whole thousand, so it keeps its decimal even though the digit is 0 and reads "1.0k",
// while 1000 reads "1k".
TEST(ShortCoinText, PlainBelowAThousandThenKAndMWithOneDecimalUnlessWhole) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "0"},          {500, "500"},      {999, "999"},          {1000, "1k"},          {2000, "2k"},
      {2500, "2.5k"},    {10000, "10k"},    {250000, "250k"},      {999999, "999.9k"},    {1000000, "1M"},
      {1500000, "1.5M"}, {5000000, "5M"},   {20000000, "20M"},     {1050, "1.0k"},
  };
  for (const auto& [amount, text] : cases) EXPECT_EQ(shortCoinText(amount), text) << amount;
}

TEST(WaitingScreen, ShowsOneSearchingSeatForTwoPlayersAndThreeForFour) {
  LobbyWorld world;
  Player& ann = world.addPlayer("ann");
  const auto searching = [&](int i) {
    return ann.shown(std::string(kWaitingScreen) + "/Seat" + std::to_string(i) + "/OppoProgressBar" + std::to_string(i));
  };
  world.chooseTable(ann, 0, "Classic", 0);
  world.run(0.1);
  EXPECT_EQ(ann.gm().requiredPlayers, 2);
  EXPECT_TRUE(searching(0));
  EXPECT_FALSE(searching(1));
  EXPECT_FALSE(searching(2));
  EXPECT_FALSE(ann.shown(std::string(kWaitingScreen) + "/Seat0/OppoAvatar0"));
  EXPECT_FALSE(ann.shown(std::string(kWaitingScreen) + "/RoomIDObject"));
  EXPECT_TRUE(ann.shown(std::string(kWaitingScreen) + "/CancelGameButton"));
  EXPECT_FALSE(ann.shown(std::string(kWaitingScreen) + "/StartButtonPrivate")) << "a random wait has no start control";
  EXPECT_EQ(ann.read(std::string(kWaitingScreen) + "/CenterCoins"), std::string(kWaitingScreen) + "/CenterCoins shown text=\"1k\"");
  // 0.2 has no exact binary form, so it is compared with a tolerance, while the 300 expected after
  // leaving has one. The short timeout belongs to the wait and has to be put back when the room is
  // left.
  EXPECT_NEAR(ann.rooms().backgroundTimeout(), 0.2, 1e-6);

  // Cancelled while alone, the wait ends 3 s later and the room is left.
  ann.tap(std::string(kWaitingScreen) + "/CancelGameButton");
  world.run(3.1);
  EXPECT_FALSE(ann.shown(kWaitingScreen));
  EXPECT_EQ(ann.rooms().currentRoom(), nullptr);
  EXPECT_DOUBLE_EQ(ann.rooms().backgroundTimeout(), 300.0);

  world.chooseTable(ann, 1, "Classic", 0);
  world.run(0.1);
  EXPECT_EQ(ann.gm().requiredPlayers, 4);
  EXPECT_TRUE(searching(0) && searching(1) && searching(2));
}

// A seat's name is what the player reads to tell who arrived: shown with
// the seat's picture, bots' names included, and gone with the player.
TEST(WaitingScreen, NamesThePlayerAndEveryOpponentAsTheyArriveAndLeave) {
  LobbyWorld world;
  Player& ann = world.addPlayer("ann");
  Player& bob = world.addPlayer("bob");
  const std::string screen = kWaitingScreen;
  // nameAt gives what the screen holds and named builds the line expected for it, including the
  // word "shown", so one comparison covers both visibility and text.
  const auto nameAt = [&](int i) {
    return ann.read(screen + "/Seat" + std::to_string(i) + "/OppoName" + std::to_string(i));
  };
  const auto named = [&](int i, const std::string& name) {
    return screen + "/Seat" + std::to_string(i) + "/OppoName" + std::to_string(i) + " shown text=\"" + name + "\"";
  };
  world.chooseTable(ann, 1, "Classic", 0);
  world.run(0.5);
  EXPECT_EQ(ann.read(screen + "/MyName"), screen + "/MyName shown text=\"" + ann.gm().nameMy + "\"");
  // Without this check, two empty names would satisfy the comparison above.
  EXPECT_FALSE(ann.gm().nameMy.empty());
  EXPECT_EQ(nameAt(0), named(0, ""));

  world.chooseTable(bob, 1, "Classic", 0);
  ASSERT_TRUE(world.runUntil([&] { return ann.gm().currentPlayersCount == 2; }, 2));
  EXPECT_EQ(nameAt(0), named(0, "bob"));
  bob.rooms().leaveRoom(true, {}, {});
  ASSERT_TRUE(world.runUntil([&] { return ann.gm().currentPlayersCount == 1; }, 2));
  EXPECT_FALSE(ann.shown(screen + "/Seat0/OppoAvatar0"));
  EXPECT_EQ(nameAt(0), named(0, "")) << "a freed seat keeps no name";

  // 5 s after bob's arrival the room closes; bots come 3 s later, one a second.
  ASSERT_TRUE(world.runUntil([&] { return ann.gm().currentPlayersCount == 4; }, 15)) << "bots fill the seats";
  // Ann is one of the four players counted, so three bots have come, one of them into the seat
  // that bob left.
  for (int i = 0; i < 3; ++i) {
    const std::string& bot = ann.gm().opponentsNames[static_cast<std::size_t>(i)];
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a prefix test.
    EXPECT_EQ(bot.rfind("Guest", 0), 0u) << bot;
    EXPECT_EQ(nameAt(i), named(i, bot));
    EXPECT_NE(ann.gm().opponentsAvatars[static_cast<std::size_t>(i)], ann.gm().avatarMy) << "bot " << i;
  }
}

// Every built-in picture but the last is a bot's, except the one the player
// wears; a player with a picture of its own leaves all of them to bots.
TEST(WaitingScreen, ABotNeverWearsThePlayersPictureNorTheLastBuiltInOne) {
  const std::vector<match::Picture> avatars = {"avatar_0", "avatar_1", "avatar_2", "avatar_3", "avatar_4"};
  // The last picture is barred from the start, so wearing avatar_0 leaves three choices, while
  // wearing avatar_4 or a picture of one's own leaves four.
  const std::vector<std::pair<match::Picture, std::set<match::Picture>>> cases = {
      {"avatar_0", {"avatar_1", "avatar_2", "avatar_3"}},
      {"avatar_2", {"avatar_0", "avatar_1", "avatar_3"}},
      {"avatar_4", {"avatar_0", "avatar_1", "avatar_2", "avatar_3"}},
      {"url:https://pictures.example/ann.png", {"avatar_0", "avatar_1", "avatar_2", "avatar_3"}},
  };
  engine::Random random(5);
  for (const auto& [players, offered] : cases) {
    std::set<match::Picture> drawn;
    // With at most four pictures on offer, 400 reasonably even draws make it practically certain
    // that each one turns up. Comparing the sets then checks both that barred pictures stay out
    // and that allowed ones appear, and the fixed seed makes the draws repeatable.
    for (int draw = 0; draw < 400; ++draw) drawn.insert(PlayFabManager::botAvatar(avatars, players, random));
    EXPECT_EQ(drawn, offered) << players;
  }
  // Of these two pictures the last is barred and the player wears the other, so nothing is left
  // and the result is empty.
  EXPECT_EQ(PlayFabManager::botAvatar({"avatar_0", "avatar_1"}, "avatar_0", random), "");
}

TEST(WaitingScreen, StartEventsLoadTheMatchSceneOnceAndReadyReportsAreCounted) {
  LobbyWorld world;
  Player& ann = world.addPlayer("ann");
  engine::DeviceScope scope(ann.device());
  // The count is taken before the events, so the later check measures the loads they cause: three
  // start events, 174 twice and 171 once, and a single load.
  const int loads = ann.device().scenes().loadsCompleted();
  ann.manager->OnEvent(174, std::monostate{}, 2);
  ann.manager->OnEvent(174, std::monostate{}, 2);
  ann.manager->OnEvent(171, std::monostate{}, 2);
  world.run(0.1);
  EXPECT_EQ(ann.device().scenes().loadsCompleted(), loads + 1);
  EXPECT_EQ(ann.device().scenes().activeScene(), "GameScene");
  ann.manager->OnEvent(179, std::monostate{}, 2);
  ann.manager->OnEvent(179, std::monostate{}, 3);
  // The count begins at 1, so two reports of 179 give 1 + 1 + 1 = 3, and event 172 then leaves it
  // alone.
  EXPECT_EQ(ann.gm().readyPlayersCount, 3);
  ann.manager->OnEvent(172, std::string("1"), 2);
  EXPECT_EQ(ann.gm().readyPlayersCount, 3);
}

}  // namespace
}  // namespace lobby::test
