// Private rooms through the in-process server on virtual time: codes, joining by code with the
// fee check, the start with free seats, the share text and the creator leaving before the start.
#include <gtest/gtest.h>

#include <regex>

#include "engine/random.h"
#include "lobby/control_avatars.h"
#include "lobby_world.h"

namespace lobby::test {
namespace {

// Creates a private room of four seats at the given fee steps and waits for its code.
std::string createPrivateRoom(LobbyWorld& world, Player& owner, int feeSteps) {
  // Game type 2 is the private room button.
  world.chooseTable(owner, 2, "Classic", feeSteps);
  // EXPECT and not ASSERT, because ASSERT needs a function returning void. After a timeout the
  // caller still gets whatever privateRoomID holds.
  EXPECT_TRUE(world.runUntil([&] { return owner.times.created.has_value(); }, 5)) << owner.name;
  return owner.gm().privateRoomID;
}

// Returns right after the tap on join, without waiting for a result. The room must have reached
// this player's lobby list first, so callers let the world run for a while after creating it.
void joinByCode(LobbyWorld& world, Player& player, const std::string& code) {
  player.tap("MenuScene/GameTypeButtons/PrivateRoomButton");
  world.run(0.05);
  player.tap("MenuScene/GameConfiguration/PrivateRoomJoin/EnterCodeButton");
  player.type("MenuScene/PrivateCodeDialog/CodeInput", code);
  player.tap("MenuScene/PrivateCodeDialog/JoinButton");
}

TEST(PrivateRoom, CodesAreEightDigitsKeepingLeadingZerosAndATakenCodeIsDrawnAgain) {
  LobbyWorld world;
  Player& ann = world.addPlayer("ann");
  Player& bob = world.addPlayer("bob");
  // The same seed draws the same code on both phones: bob's first try is refused.
  ann.device().random().reseed(3);
  // Reseeded after both players are set up, so nothing drawn during sign-in can move the two
  // sequences apart. Ann's room is still open when bob draws the same code.
  bob.device().random().reseed(3);
  const std::string annCode = createPrivateRoom(world, ann, 0);
  const std::string bobCode = createPrivateRoom(world, bob, 0);
  EXPECT_TRUE(std::regex_match(annCode, std::regex("[0-9]{8}"))) << annCode;
  EXPECT_TRUE(std::regex_match(bobCode, std::regex("[0-9]{8}"))) << bobCode;
  EXPECT_NE(annCode, bobCode);
  // Ann's code in bob's log proves that he really tried it; different final codes alone would not
  // show that a refusal took place.
  EXPECT_TRUE(bob.device().log().contains("Private room name: " + annCode));
  EXPECT_TRUE(bob.device().log().contains("Failed to create room"));
  EXPECT_EQ(bob.read(std::string(kWaitingScreen) + "/RoomIDObject/RoomIDText"),
            std::string(kWaitingScreen) + "/RoomIDObject/RoomIDText shown text=\"" + bobCode + "\"");

  // A seed whose first code starts with 0 keeps it.
  Player& cid = world.addPlayer("cid");
  bool leadingZero = false;
  for (std::uint64_t seed = 1; seed < 60 && !leadingZero; ++seed) {
    // A probe with the same seed foretells the first digit, so the phone is reseeded only with a
    // seed whose first draw from 0 to 9 is 0. The loop ends after the first such seed, since cid
    // is then in a room.
    engine::Random random(seed);
    if (random.range(0, 9) != 0) continue;
    cid.device().random().reseed(seed);
    const std::string code = createPrivateRoom(world, cid, 0);
    // A code handled as a number would lose its leading zero and come out with seven digits.
    EXPECT_EQ(code.size(), 8u);
    EXPECT_EQ(code.front(), '0');
    leadingZero = true;
  }
  // Fails if no seed from 1 to 59 fits; otherwise the checks inside the loop could be skipped
  // unnoticed.
  EXPECT_TRUE(leadingZero);
}

// Follows a private room from both sides: what the creator sees while alone, what the joiner may
// see and do, and a start with two of the four seats taken.
TEST(PrivateRoom, JoinedByCodeTheCreatorStartsWithTwoOfFourSeatsAndNoBots) {
  LobbyWorld world;
  Player& ann = world.addPlayer("ann");
  Player& bob = world.addPlayer("bob", {}, 0.05);
  const std::string code = createPrivateRoom(world, ann, 2);
  // Two fee steps lead to 10000 coins, the figure that bob's phone must show after joining by
  // code.
  EXPECT_EQ(ann.gm().payoutCoins, 10000);
  EXPECT_FALSE(ann.canTap(std::string(kWaitingScreen) + "/StartButtonPrivate")) << "nobody else is here yet";
  EXPECT_TRUE(ann.shown(std::string(kWaitingScreen) + "/Seat1/InviteToJoinButton1"));
  EXPECT_DOUBLE_EQ(ann.rooms().backgroundTimeout(), 300.0);

  world.run(1.0);  // the room reaches bob's lobby list
  joinByCode(world, bob, code);
  // Both sides are awaited because they learn of the join at different moments, bob's phone having
  // the longer latency.
  ASSERT_TRUE(world.runUntil([&] { return bob.times.joined && ann.gm().currentPlayersCount == 2; }, 3));
  EXPECT_TRUE(bob.gm().JoinedByID);
  EXPECT_EQ(bob.gm().payoutCoins, 10000);
  // 0.2 has no exact binary form, hence the tolerance; the creator's 300 can be compared directly.
  EXPECT_NEAR(bob.rooms().backgroundTimeout(), 0.2, 1e-6);
  EXPECT_FALSE(bob.shown(std::string(kWaitingScreen) + "/RoomIDObject"));
  EXPECT_FALSE(bob.shown(std::string(kWaitingScreen) + "/Seat1/InviteToJoinButton1"));
  EXPECT_TRUE(bob.shown(std::string(kWaitingScreen) + "/CancelButton"));
  // Longer than the 5 s a random table waits for a second player, so a bot timer started by
  // mistake would have had its chance.
  world.run(6.0);
  EXPECT_FALSE(ann.manager->isInvoking("StartGameWithBots")) << "private rooms never wait for bots";

  ann.tap(std::string(kWaitingScreen) + "/StartButtonPrivate");
  ASSERT_TRUE(world.runUntil([&] { return ann.gameSceneAt && bob.gameSceneAt; }, 5));
  EXPECT_TRUE(bob.device().log().contains("Received event: 171"));
  EXPECT_FALSE(bob.device().log().contains("Received event: 174"));
  // The free seats stay empty on both phones, and the player count is 2, not the room's 4.
  EXPECT_EQ(ann.seats(), (std::vector<std::string>{bob.id + "|bob|avatar_3", "-", "-"}));
  EXPECT_EQ(bob.seats(), (std::vector<std::string>{ann.id + "|ann|avatar_3", "-", "-"}));
  EXPECT_EQ(ann.gm().currentPlayersCount, 2);
}

// Bob has 9999 coins and two fee steps ask for 10000, so he is a single coin short, right at the
// edge of the check.
TEST(PrivateRoom, ACodeOfARoomAskingMoreCoinsThanThePlayerHasSendsNoJoin) {
  LobbyWorld world;
  Player& ann = world.addPlayer("ann");
  Profile poor;
  poor.coins = 9999;
  Player& bob = world.addPlayer("bob", poor);
  const std::string code = createPrivateRoom(world, ann, 2);
  // Bob's phone needs the room in its list to know the fee, as the refusal has to come without a
  // join being sent.
  world.run(1.0);
  joinByCode(world, bob, code);
  world.run(1.0);
  EXPECT_TRUE(bob.shown("MenuScene/NotEnoughCoinsDialog"));
  EXPECT_FALSE(bob.times.joined);
  // An empty joined time alone would also fit a join that the server refused; zero failures rules
  // that out.
  EXPECT_EQ(bob.times.joinFailures, 0) << "no join was asked for";
  EXPECT_EQ(ann.gm().currentPlayersCount, 1);
  EXPECT_FALSE(bob.shown(kWaitingScreen));

  // A code nobody has shows the failure dialog and keeps the chosen fee.
  bob.tap("MenuScene/NotEnoughCoinsDialog/OkButton");
  // The code dialog is still open under the coins dialog, so another code can be typed without
  // going through the menu again.
  bob.type("MenuScene/PrivateCodeDialog/CodeInput", "00000000");
  bob.tap("MenuScene/PrivateCodeDialog/JoinButton");
  // Checked with no time run after the tap, so an unknown code has to be turned down at once,
  // without waiting for a server.
  EXPECT_TRUE(bob.shown("MenuScene/PrivateCodeDialog/RoomNotFoundDialog"));
}

TEST(PrivateRoom, TheCreatorLeavingBeforeTheStartMakesEveryJoinerLeaveWithRoomClosed) {
  LobbyWorld world;
  Player& ann = world.addPlayer("ann");
  Player& bob = world.addPlayer("bob");
  Player& cid = world.addPlayer("cid", {}, 0.04);
  const std::string code = createPrivateRoom(world, ann, 0);
  world.run(1.0);
  joinByCode(world, bob, code);
  joinByCode(world, cid, code);
  // Waits until the first and the last to arrive both count three players, so that the cancel
  // meets a settled room.
  ASSERT_TRUE(world.runUntil([&] { return ann.gm().currentPlayersCount == 3 && cid.gm().currentPlayersCount == 3; }, 3));
  EXPECT_TRUE(ann.canTap(std::string(kWaitingScreen) + "/StartButtonPrivate"));

  ann.tap(std::string(kWaitingScreen) + "/CancelButton");
  // Neither joiner taps anything: both have to leave because of ann's cancel alone.
  ASSERT_TRUE(world.runUntil([&] { return bob.times.left && cid.times.left; }, 3));
  for (Player* p : {&bob, &cid}) {
    SCOPED_TRACE(p->name);
    EXPECT_EQ(p->read(std::string(kWaitingScreen) + "/FailedToJoinRoomWindow/FailedToJoinRoomText"),
              std::string(kWaitingScreen) + "/FailedToJoinRoomWindow/FailedToJoinRoomText shown text=\"Room closed\"");
    // Leaving must clear the room and all three opponent slots, or the next search would start
    // with old seats.
    EXPECT_EQ(p->rooms().currentRoom(), nullptr);
    EXPECT_EQ(p->seats(), (std::vector<std::string>{"-", "-", "-"}));
  }
  EXPECT_FALSE(ann.shown(kWaitingScreen));
  EXPECT_DOUBLE_EQ(ann.rooms().backgroundTimeout(), 300.0);
  // Ten more seconds give a start that was still pending the chance to show itself; no phone may
  // ask for the match scene.
  world.run(10.0);
  EXPECT_FALSE(ann.gameSceneAt || bob.gameSceneAt || cid.gameSceneAt);
}

// The recording share sheet keeps the text during the tap, so it can be compared without running
// the world. The whole message is compared, line breaks included, with the code drawn for this
// room.
TEST(PrivateRoom, TheShareSheetGetsTheCodeAndTheStorePage) {
  LobbyWorld world;
  Player& ann = world.addPlayer("ann");
  const std::string code = createPrivateRoom(world, ann, 0);
  ann.tap(std::string(kWaitingScreen) + "/RoomIDObject/ShareButton");
  ASSERT_EQ(ann.share.texts.size(), 1u);
  EXPECT_EQ(ann.share.texts[0], "Join me in Ludo. My PRIVATE ROOM CODE is: " + code +
                                    "\n\nDownload Ludo from: "
                                    "https://play.google.com/store/apps/details?id=com.ludo.qorvi.new2020");
}

}  // namespace
}  // namespace lobby::test
