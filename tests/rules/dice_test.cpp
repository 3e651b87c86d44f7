// The dice: the local throw and its event, replayed and bot throws, the
// shot being offered and withdrawn, the shadows and the vibration switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "config/static_strings.h"
#include "engine/animator.h"
#include "engine/button.h"
#include "engine/desktop_platform.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/prefs.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "rules/board_fixture.h"
#include "rules/game_dice_controller.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_pawn_controller.h"
#include "rules/turn_control_stand_in.h"

namespace {

using rules::GameDiceController;
using rules_test::BoardFixture;

// One code serves both directions: the local throw is looked up under it with texts(), and a
// remote throw is delivered under it.
constexpr std::uint8_t kDiceRoll = 50;
// The tests run the clock 0.05 s past this length, so the animation has ended before they look at
// the face.
constexpr double kRoll = 0.5;  // length of the scene's throw animation

// Counts the vibrate requests the desktop platform has recorded so far, whoever caused them. The
// cast is to a reference, so a device on another platform type throws std::bad_cast instead of
// counting zero.
int vibrations(engine::Device& device) {
  const auto& requests = dynamic_cast<engine::DesktopPlatform&>(device.platform()).requests();
  return static_cast<int>(
      std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.what == "vibrate"; }));
}

// Returns the picture's name whether or not the value object is shown, so a test that cares about
// visibility must check activeSelf() as well.
std::string face(const GameDiceController& die) {
  return die.diceValueObject->getComponent<engine::Image>()->picture;
}

// Both conditions must hold: the animation object is switched on and its animator is playing. A
// die that has come to rest has its animation object switched off again.
bool rolling(const GameDiceController& die) {
  return die.diceAnim->activeSelf() && die.diceAnim->getComponent<engine::Animator>()->isPlaying();
}

// Seat 0 is the local seat here. setMyTurn() must unlock the button, show the arrow, lift the
// shadow and play the turn sound once, while diceShot stays false because nothing has been thrown
// yet.
TEST(LocalDie, IsOfferedAtTheStartOfTheLocalTurn) {
  BoardFixture board;
  GameDiceController& die = board.die(0);
  EXPECT_FALSE(die.button->interactable) << "not before the turn";
  board.board().setMyTurn();
  EXPECT_TRUE(die.button->interactable);
  EXPECT_TRUE(die.arrowObject->activeSelf());
  EXPECT_FALSE(die.notInteractable->activeSelf());
  EXPECT_EQ(board.turns().count("PlayMyTurnSound"), 1);
  EXPECT_FALSE(board.gm().diceShot);
}

// One stored setting and the number of vibrations a turn start must then cause. An empty optional
// means the key is not written at all, which is a different case from a stored 0.
struct VibrationRow {
  const char* name;
  std::optional<int> stored;
  int vibrations;
};

class VibrationSwitch : public ::testing::TestWithParam<VibrationRow> {};

TEST_P(VibrationSwitch, DecidesWhetherTheTurnStartVibrates) {
  BoardFixture board;
  // The unset row skips the write, so it exercises the default of a device on which the setting
  // was not touched.
  if (GetParam().stored) {
    board.device().prefs().setInt(std::string(config::StaticStrings::VibrationsKey), *GetParam().stored);
  }
  board.board().setMyTurn();
  EXPECT_EQ(vibrations(board.device()), GetParam().vibrations);
}

// The stored number is inverted: 0 means vibrate and 1 means stay still. An unset key behaves like
// 0, so "unset" and "on" both expect one request.
INSTANTIATE_TEST_SUITE_P(Table, VibrationSwitch,
                         ::testing::Values(VibrationRow{"unset", std::nullopt, 1}, VibrationRow{"on", 0, 1},
                                           VibrationRow{"off", 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows one throw through its two halves. The tap fixes the value, raises the event and pauses
// the timers at once; the face, the board's steps and the automatic move come when the animation
// ends.
TEST(LocalDie, AThrowRaisesItsEventOnceAndResolvesWhenTheAnimationEnds) {
  BoardFixture board;
  board.place(0, 0, 10);
  board.board().setMyTurn();
  // Set beforehand so that the throw can be seen to clear it.
  board.board().nextShotPossible = true;
  GameDiceController& die = board.die(0);
  // Drops the calls recorded at the turn start, so the exact list compared below begins with the
  // throw.
  board.turns().clear();

  EXPECT_TRUE(die.button->click());
  EXPECT_FALSE(die.button->click()) << "a second tap throws nothing";
  ASSERT_EQ(board.room().texts(kDiceRoll).size(), 1u);
  const std::string sent = board.room().texts(kDiceRoll)[0];
  // The value is random, so it is read back from the die. The range, the event text, the face and
  // the board are then checked against this one number; a 4 gives "4;0" and "dice_4".
  const int value = die.steps;
  EXPECT_GE(value, 1);
  EXPECT_LE(value, 6);
  EXPECT_EQ(sent, std::to_string(value) + ";0") << "value;seat";
  EXPECT_FALSE(board.board().nextShotPossible);
  EXPECT_FALSE(die.arrowObject->activeSelf());
  EXPECT_EQ(board.turns().calls, std::vector<std::string>{"PauseTimers"});
  EXPECT_TRUE(rolling(die));
  EXPECT_FALSE(die.diceValueObject->activeSelf());

  board.run(kRoll + 0.05);
  EXPECT_FALSE(die.diceAnim->activeSelf());
  EXPECT_TRUE(die.diceValueObject->activeSelf());
  EXPECT_EQ(face(die), "dice_" + std::to_string(value));
  EXPECT_EQ(board.board().steps, value);
  EXPECT_EQ(board.turns().calls[1], "restartTimer");
  EXPECT_TRUE(board.pawn(0, 0).isMoving() || board.pawn(0, 0).currentPosition == 10 + value)
      << "the only legal pawn moves by itself";
}

// A direct RollDice() on seat 1's die must have no effect: nothing is raised to the room and no
// animation starts.
TEST(LocalDie, OtherDiceCannotBeThrownByTheLocalPlayer) {
  BoardFixture board;
  board.die(1).RollDice();
  EXPECT_TRUE(board.room().raised.empty());
  EXPECT_FALSE(rolling(board.die(1)));
}

// The highlight, the count of sixes and diceShot are first given values a fresh board does not
// have, so the checks show that setOpponentTurn() resets them and not that they were untouched.
TEST(LocalDie, IsWithdrawnWhenTheLocalTurnEnds) {
  BoardFixture board;
  board.board().setMyTurn();
  board.pawn(0, 1).Highlight(true);
  board.board().SixStepsCount = 2;
  board.gm().diceShot = true;
  board.board().setOpponentTurn();
  GameDiceController& die = board.die(0);
  EXPECT_FALSE(die.button->interactable);
  EXPECT_FALSE(die.arrowObject->activeSelf());
  EXPECT_TRUE(die.notInteractable->activeSelf());
  EXPECT_FALSE(board.pawn(0, 1).highlight->activeSelf());
  EXPECT_EQ(board.board().SixStepsCount, 0);
  EXPECT_FALSE(board.gm().diceShot);
}

TEST(Dice, ShadowsMarkTheDiceNotOnTurn) {
  BoardFixture board;
  board.die(2).EnableDiceShadow();
  EXPECT_TRUE(board.die(2).notInteractable->activeSelf());
  board.die(2).DisableDiceShadow();
  EXPECT_FALSE(board.die(2).notInteractable->activeSelf());
}

TEST(RemoteDie, AReceivedThrowAnimatesThatSeatsDieOnly) {
  BoardFixture board;
  board.setTurn(2);
  // The text has the form the local throw raises, value then seat: a six on seat 2's die, sent by
  // actor 3. The turn is set to seat 2 before the event arrives.
  board.room().deliver(kDiceRoll, std::string("6;2"), 3);
  EXPECT_TRUE(rolling(board.die(2)));
  EXPECT_FALSE(rolling(board.die(0)));
  EXPECT_FALSE(rolling(board.die(1)));
  EXPECT_EQ(board.board().steps, 6);
  EXPECT_EQ(board.turns().calls, std::vector<std::string>{"PauseTimers"});
  board.run(kRoll + 0.05);
  EXPECT_EQ(face(board.die(2)), "dice_6");
  EXPECT_EQ(face(board.die(0)), "dice_6") << "the scene's resting face";
  for (int seat = 0; seat < 4; ++seat) {
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(board.pawn(seat, i).highlight->activeSelf());
  }
  EXPECT_TRUE(board.board().botPawns.empty()) << "the thrower's own device resolves the throw";
  // Leaves two more seconds for a late end of turn to show up. Ending it belongs to the thrower's
  // device, so the count must still be zero.
  board.run(2.0);
  EXPECT_EQ(board.turns().count("SendFinishTurn"), 0);
}

// A bot's value is passed in, not drawn by the die, and no event is raised for it. All of seat 1's
// pawns are still in the yard, which a 4 does not open, so the turn is finished once after the die
// has settled.
TEST(BotDie, ThrowsWithoutAnEventAndEveryDeviceResolvesIt) {
  BoardFixture board({.seats = {"alice", "bob_BOT", "carol", "dave"}});
  board.setTurn(1);
  board.board().nextShotPossible = true;
  board.die(1).RollDiceBot(4);
  EXPECT_FALSE(board.board().nextShotPossible);
  EXPECT_TRUE(board.room().raised.empty());
  board.run(kRoll + 0.05);
  EXPECT_EQ(face(board.die(1)), "dice_4");
  board.run(1.0);
  EXPECT_EQ(board.turns().count("SendFinishTurn"), 1) << "no pawn could move";
}

TEST(BotDie, AnExtraThrowIsStartedByTheBotsDieOnEveryDevice) {
  BoardFixture board({.seats = {"alice", "bob_BOT", "carol", "dave"}});
  auto& gm = board.gm();
  gm.botDiceValues = {6, 6, 3};
  // The delays all differ and 3 occurs once among the values, so the start time and the value
  // thrown reveal which entries were used.
  gm.botDelays = {2.0, 2.1, 2.2};
  board.setTurn(1);
  board.board().SixStepsCount = 1;
  board.die(1).EnableDiceShadow();
  board.die(1).EnableShot();
  EXPECT_FALSE(board.die(1).notInteractable->activeSelf());
  EXPECT_EQ(board.board().SixStepsCount, 1) << "an extra throw keeps counting sixes";
  EXPECT_EQ(board.board().botCounter, 1);
  EXPECT_EQ(vibrations(board.device()), 0);
  // With botCounter at 1 the delay is 2.1 s. The clock stops at 2.09 s, before the throw, and then
  // at 2.11 s, just after it.
  board.run(2.09);
  EXPECT_FALSE(rolling(board.die(1)));
  board.run(0.02);
  EXPECT_TRUE(rolling(board.die(1))) << "after delay entry 1";
  EXPECT_EQ(board.die(1).steps, 3) << "die value entry 2";
}

}  // namespace
