// Random tables through the in-process server on virtual time: who meets whom, the bot timer,
// bot seats and the start of the match on every device of the room.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "lobby/control_avatars.h"
#include "lobby_world.h"

namespace lobby::test {
namespace {

// regex_match has to cover the whole string, so a bot name is "Guest" and six digits of which the
// first is not 0: "Guest100000" passes, "Guest012345" and a plain name such as "bob" do not.
bool isBotName(const std::string& name) { return std::regex_match(name, std::regex("Guest[1-9][0-9]{5}")); }

// currentRoom() is null outside a room, hence the placeholder. Two players without a room would
// compare equal, so equality is checked once both have reached the match scene.
std::string roomOf(Player& p) { return p.rooms().currentRoom() ? p.rooms().currentRoom()->name : "(none)"; }

// The eleven seconds are three waits counted from the room's creation: 5 s for the bot timer, 3 s
// until the bot takes its seat and 3 s until the start.
TEST(RandomTable, NobodyElseComesSoOneBotFillsTheSeatAndTheMatchStartsAfterElevenSeconds) {
  LobbyWorld world;
  Player& ann = world.addPlayer("ann");
  world.chooseTable(ann, 0, "Classic", 0);
  ASSERT_TRUE(world.runUntil([&] { return ann.times.created.has_value(); }, 5));
  const double created = *ann.times.created;
  EXPECT_EQ(ann.manager->matchKey(), "ClassicTwoPlayer500");
  EXPECT_TRUE(ann.manager->isInvoking("StartGameWithBots"));

  // run() takes a duration, so the moment wanted, 4.9 s after creation, has the current time
  // subtracted. The 0.2 s that follow reach 5.1 s, which puts the two checks on either side of the
  // 5 s deadline.
  world.run(created + 4.9 - world.now());
  EXPECT_TRUE(ann.rooms().currentRoom()->isOpen) << "the bot timer fires at 5 s, not before";
  world.run(0.2);
  EXPECT_FALSE(ann.rooms().currentRoom()->isOpen);
  EXPECT_FALSE(ann.rooms().currentRoom()->isVisible);
  EXPECT_TRUE(ann.device().log().contains("Close room - add bots"));

  ASSERT_TRUE(world.runUntil([&] { return ann.gameSceneAt.has_value(); }, 10));
  EXPECT_GE(*ann.gameSceneAt - created, 11.0);
  EXPECT_LE(*ann.gameSceneAt - created, 11.9);
  const auto& gm = ann.gm();
  ASSERT_EQ(gm.opponentsIDs[0], "_BOT0");
  EXPECT_TRUE(isBotName(gm.opponentsNames[0])) << gm.opponentsNames[0];
  EXPECT_FALSE(gm.opponentsIDs[1].has_value());
  EXPECT_NE(gm.opponentsAvatars[0], ann.manager->avatarSprites.back()) << "bots never get the last avatar";
  EXPECT_EQ(gm.currentPlayersCount, 2);
  world.run(0.1);
  EXPECT_EQ(ann.device().scenes().activeScene(), "GameScene");
}

TEST(RandomTable, SameModeTypeAndFeeMeetAnotherModeOrFeeDoesNot) {
  LobbyWorld world;
  Player& ann = world.addPlayer("ann");
  Player& bob = world.addPlayer("bob", {}, 0.03);
  Player& cid = world.addPlayer("cid");
  Player& dan = world.addPlayer("dan");
  // The last argument counts steps up the fee list: 0 is 500, 1 is 2000 and 2 is 10000, which is
  // why the keys below end in those amounts.
  world.chooseTable(ann, 0, "Quick", 2);
  world.run(0.5);
  world.chooseTable(cid, 0, "Classic", 2);  // same fee, other mode
  world.chooseTable(dan, 0, "Quick", 1);    // same mode, other fee
  world.run(0.5);
  world.chooseTable(bob, 0, "Quick", 2);
  // Ann and bob start about 3 s after bob's arrival at roughly 1.0 s, so near 4 s. Cid's search
  // began at 0.5 s with a bot timer that ends near 5.5 s, so the world stops here while cid still
  // waits alone.
  ASSERT_TRUE(world.runUntil([&] { return ann.gameSceneAt && bob.gameSceneAt; }, 8));

  EXPECT_EQ(ann.manager->matchKey(), "QuickTwoPlayer10000");
  EXPECT_EQ(cid.manager->matchKey(), "ClassicTwoPlayer10000");
  EXPECT_EQ(dan.manager->matchKey(), "QuickTwoPlayer2000");
  EXPECT_EQ(roomOf(ann), roomOf(bob));
  EXPECT_NE(roomOf(cid), roomOf(ann));
  EXPECT_NE(roomOf(dan), roomOf(ann));
  EXPECT_NE(roomOf(dan), roomOf(cid));
  // Slots are numbered from each device's own view: the other player sits in slot 0 on both, and
  // the entry joins id, name and avatar with bars.
  EXPECT_EQ(ann.seats()[0], bob.id + "|bob|avatar_3");
  EXPECT_EQ(bob.seats()[0], ann.id + "|ann|avatar_3");
  EXPECT_FALSE(cid.gameSceneAt) << "nobody joined cid, and the bot timer has not run out";
  // The first player and the bot dice have to agree on both devices, or the two matches would run
  // apart. They are compared with each other because the test expects no particular values.
  EXPECT_EQ(ann.gm().firstPlayerInGame, bob.gm().firstPlayerInGame);
  EXPECT_EQ(ann.gm().botDiceValues, bob.gm().botDiceValues);
  EXPECT_EQ(ann.gm().mode, match::MyGameMode::Quick);
  // Ann created the room and waits for the start at 3 s after bob was shown; bob follows on 174.
  EXPECT_TRUE(bob.device().log().contains("Received event: 174"));
  EXPECT_LT(*bob.gameSceneAt - *ann.gameSceneAt, 0.2);
}

TEST(RandomTable, FourSeatsWithTwoHumansGetTheSameBotIdsOnBothDevicesWithTheirOwnLooks) {
  LobbyWorld world;
  Player& ann = world.addPlayer("ann");
  Player& bob = world.addPlayer("bob", {}, 0.04);
  world.chooseTable(ann, 1, "Classic", 0);
  world.run(1.0);
  world.chooseTable(bob, 1, "Classic", 0);
  ASSERT_TRUE(world.runUntil([&] { return ann.gameSceneAt && bob.gameSceneAt; }, 20));

  EXPECT_EQ(roomOf(ann), roomOf(bob));
  for (Player* p : {&ann, &bob}) {
    SCOPED_TRACE(p->name);
    EXPECT_EQ(p->gm().requiredPlayers, 4);
    // The number in a bot's id is the slot it fills, not a running count: slot 0 holds the other
    // human, so the bots are _BOT1 and _BOT2.
    EXPECT_EQ(p->gm().opponentsIDs[1], "_BOT1");
    EXPECT_EQ(p->gm().opponentsIDs[2], "_BOT2");
    EXPECT_TRUE(isBotName(p->gm().opponentsNames[1]));
    EXPECT_TRUE(isBotName(p->gm().opponentsNames[2]));
    EXPECT_FALSE(p->gm().opponentsAvatars[1].empty());
    EXPECT_EQ(p->gm().currentPlayersCount, 4);
  }
  EXPECT_EQ(ann.gm().opponentsIDs[0], bob.id);
  EXPECT_EQ(bob.gm().opponentsIDs[0], ann.id);
  // The two names are joined before comparing, so one chance match between the devices does not
  // fail the test; both would have to coincide.
  EXPECT_NE(ann.gm().opponentsNames[1] + ann.gm().opponentsNames[2],
            bob.gm().opponentsNames[1] + bob.gm().opponentsNames[2])
      << "each device draws its own bot names";
  EXPECT_TRUE(bob.device().log().contains("Received event: 173"));
  EXPECT_FALSE(ann.device().log().contains("Received event: 173"));
  EXPECT_TRUE(bob.device().log().contains("Received event: 174"));
}

TEST(RandomTable, AHumanArrivingAtFourPointNineCancelsTheBotTimerAndANewWaitStartsOnceHeIsShown) {
  LobbyWorld world;
  Player& ann = world.addPlayer("ann");
  Player& bob = world.addPlayer("bob");
  world.chooseTable(ann, 1, "Master", 3);
  ASSERT_TRUE(world.runUntil([&] { return ann.times.created.has_value(); }, 5));
  const double created = *ann.times.created;
  // Bob's search reaches the room 4.9 s after it was created (two legs of 0.01 s).
  world.run(created + 4.88 - world.now());
  world.chooseTable(bob, 1, "Master", 3);
  ASSERT_TRUE(world.runUntil([&] { return ann.gm().currentPlayersCount == 2; }, 1));
  const double shown = world.now();
  // This guards the checks below: had bob been shown after the first deadline, an open room would
  // prove nothing about a cancelled timer.
  EXPECT_LT(shown - created, 5.0);
  // 5.5 s is past the first timer's deadline at 5.0 s and well before the new one near 9.9 s, so
  // an open room here means the old timer did not fire.
  world.run(created + 5.5 - world.now());
  EXPECT_TRUE(ann.rooms().currentRoom()->isOpen) << "the first bot timer was cancelled";
  EXPECT_FALSE(ann.device().log().contains("Close room - add bots"));
  world.run(shown + 4.9 - world.now());
  EXPECT_TRUE(ann.rooms().currentRoom()->isOpen) << "the new wait lasts 5 s from bob's arrival";
  world.run(0.3);
  EXPECT_FALSE(ann.rooms().currentRoom()->isOpen);
  ASSERT_TRUE(world.runUntil([&] { return ann.gameSceneAt && bob.gameSceneAt; }, 10));
  EXPECT_GE(*ann.gameSceneAt - shown, 11.0);
  EXPECT_EQ(ann.seats()[0].substr(0, bob.id.size()), bob.id);
  EXPECT_EQ(bob.gm().opponentsIDs[1], "_BOT1");
}

TEST(RandomTable, TheMasterLeavingDuringTheWaitHandsTheTimerToTheNewMasterAndTheGameStillStarts) {
  LobbyWorld world;
  Player& ann = world.addPlayer("ann");
  Player& bob = world.addPlayer("bob");
  Player& cid = world.addPlayer("cid", {}, 0.05);
  world.chooseTable(ann, 1, "Classic", 1);
  world.run(0.5);
  world.chooseTable(bob, 1, "Classic", 1);
  world.run(0.5);
  world.chooseTable(cid, 1, "Classic", 1);
  // Cid must have seated ann and bob before ann leaves, or the slots checked at the end would not
  // be settled. Each device fills slots in the order it learns of players, so ann holds slot 0 at
  // bob and at cid, while those two hold slot 1 at each other.
  ASSERT_TRUE(world.runUntil([&] { return ann.gm().currentPlayersCount == 3 && cid.gm().currentPlayersCount == 3; }, 3));
  EXPECT_TRUE(ann.rooms().isMasterClient());
  const double leftAt = world.now();
  ann.rooms().leaveRoom(true, {}, {});
  ASSERT_TRUE(world.runUntil([&] { return bob.rooms().isMasterClient(); }, 1));
  EXPECT_TRUE(bob.manager->isInvoking("StartGameWithBots"));
  ASSERT_TRUE(world.runUntil([&] { return bob.gameSceneAt && cid.gameSceneAt; }, 20));
  EXPECT_FALSE(ann.gameSceneAt);
  // Counting from ann's departure still gives the full 11 s, so bob's timer runs a whole wait of
  // its own instead of finishing the remainder of ann's.
  EXPECT_GE(*bob.gameSceneAt - leftAt, 11.0) << "5 s wait, 3 s to the bots, 3 s to the start";
  // Ann's slot became free on both and went to a bot.
  EXPECT_EQ(bob.gm().opponentsIDs[0], "_BOT0");
  EXPECT_EQ(cid.gm().opponentsIDs[0], "_BOT0");
  EXPECT_EQ(bob.gm().opponentsIDs[1], cid.id);
  EXPECT_EQ(cid.gm().opponentsIDs[1], bob.id);
  EXPECT_EQ(bob.gm().opponentsIDs[2], "_BOT2");
  EXPECT_EQ(cid.gm().opponentsIDs[2], "_BOT2");
  EXPECT_EQ(bob.gm().currentPlayersCount, 4);
  EXPECT_EQ(cid.gm().currentPlayersCount, 4);
  EXPECT_EQ(ann.gm().currentPlayersCount, 0) << "leaving the room reset ann's seats";
}

TEST(RandomTable, FourHumansFillTheTableWithoutBotsAndTheFourthClosesTheRoomOnJoining) {
  LobbyWorld world;
  std::vector<Player*> players;
  for (const char* name : {"ann", "bob", "cid", "dan"}) players.push_back(&world.addPlayer(name));
  // The 0.4 s between searches lets each player settle before the next one comes, so ann creates
  // the room and the others arrive in list order, dan last.
  for (Player* p : players) {
    world.chooseTable(*p, 1, "Quick", 0);
    world.run(0.4);
  }
  Player& dan = *players[3];
  ASSERT_TRUE(world.runUntil([&] { return dan.times.joined.has_value(); }, 2));
  world.run(0.05);
  EXPECT_FALSE(dan.rooms().currentRoom()->isOpen);
  ASSERT_TRUE(world.runUntil([&] {
    return std::all_of(players.begin(), players.end(), [](Player* p) { return p->gameSceneAt.has_value(); });
  }, 10));
  for (Player* p : players) {
    SCOPED_TRACE(p->name);
    EXPECT_EQ(p->gm().currentPlayersCount, 4);
    // The id is tested for presence first, so an empty slot fails the check instead of being
    // dereferenced.
    for (const auto& id : p->gm().opponentsIDs) EXPECT_TRUE(id && id->find("_BOT") == std::string::npos);
    EXPECT_FALSE(p->device().log().contains("Close room - add bots"));
  }
  EXPECT_EQ(players[0]->gm().opponentsIDs[0], players[1]->id);
}

TEST(RandomTable, SeatsFillInArrivalOrderAndAFreedSlotGoesToTheNextNewcomer) {
  LobbyWorld world;
  Player& ann = world.addPlayer("ann");
  Player& bob = world.addPlayer("bob");
  Player& cid = world.addPlayer("cid");
  Player& dan = world.addPlayer("dan");
  world.chooseTable(ann, 1, "Classic", 0);
  world.run(0.5);
  world.chooseTable(bob, 1, "Classic", 0);
  world.run(0.5);
  world.chooseTable(cid, 1, "Classic", 0);
  ASSERT_TRUE(world.runUntil([&] { return ann.gm().currentPlayersCount == 3; }, 2));
  EXPECT_EQ(ann.gm().opponentsIDs[0], bob.id);
  EXPECT_EQ(ann.gm().opponentsIDs[1], cid.id);
  bob.rooms().leaveRoom(true, {}, {});
  ASSERT_TRUE(world.runUntil([&] { return ann.gm().currentPlayersCount == 2; }, 2));
  EXPECT_FALSE(ann.gm().opponentsIDs[0].has_value());
  EXPECT_FALSE(ann.shown("MenuScene/MatchPlayers/MatchPlayersCanvas/Seat0/OppoAvatar0"));
  // Slot 0 is empty and slot 1 still holds cid, so dan has to take the lowest free slot, 0,
  // instead of slot 2 after cid. Nobody moves up when a player leaves.
  world.chooseTable(dan, 1, "Classic", 0);
  ASSERT_TRUE(world.runUntil([&] { return ann.gm().currentPlayersCount == 3; }, 2));
  EXPECT_EQ(ann.gm().opponentsIDs[0], dan.id);
  EXPECT_EQ(ann.gm().opponentsNames[0], "dan");
  EXPECT_TRUE(ann.shown("MenuScene/MatchPlayers/MatchPlayersCanvas/Seat0/OppoAvatar0"));
  EXPECT_EQ(ann.gm().opponentsIDs[1], cid.id);
}

}  // namespace
}  // namespace lobby::test
