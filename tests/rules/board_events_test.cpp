// Die and move events of the other devices: applied only when well-formed
// and raised by the player who sits in the seat they name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "rules/board_fixture.h"
#include "rules/board_invariant.h"
#include "rules/game_dice_controller.h"
#include "rules/held_events.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_pawn_controller.h"
#include "rules/turn_control_stand_in.h"

namespace {

using rules_test::BoardFixture;

// Seats 0..3 are alice, bob, carol and dave, actors 1..4; this is alice's device.
constexpr int kBob = 2;
// Sits in seat 2, so she is a member of the room who still may not act for seat 1.
constexpr int kCarol = 3;
// No seat has this actor number; the room knows 1 to 4 only.
constexpr int kStranger = 9;

struct EventRow {
  const char* name;
  std::uint8_t code;
  services::EventContent content;
  // An actor number, one above the seat index: bob is actor 2 in seat 1.
  int sender;
  bool applied;
};

void PrintTo(const EventRow& row, std::ostream* out) { *out << row.name; }

// Looks at all four dice, so a value shown on the wrong seat's die is noticed as well.
bool anyDieRolling(BoardFixture& board) {
  for (int seat = 0; seat < 4; ++seat) {
    if (board.die(seat).diceAnim->getComponent<engine::Animator>()->isPlaying()) return true;
  }
  return false;
}

class DieEvents : public ::testing::TestWithParam<EventRow> {};

TEST_P(DieEvents, AnimateTheSendersDieOnlyWhenWellFormed) {
  const EventRow& row = GetParam();
  BoardFixture board;
  board.setTurn(1);
  board.room().deliver(row.code, row.content, row.sender);
  // The line is expected for refused events too, so logging must not depend on the content being
  // accepted.
  EXPECT_TRUE(board.device().log().contains("Received event Ludo: " + std::to_string(row.code)));
  EXPECT_EQ(anyDieRolling(board), row.applied);
  EXPECT_EQ(board.die(1).diceAnim->getComponent<engine::Animator>()->isPlaying(), row.applied);
  // steps is 5 while no event has been applied; both accepted rows carry the value 3.
  EXPECT_EQ(board.board().steps, row.applied ? 3 : 5);
  EXPECT_EQ(board.turns().count("PauseTimers"), row.applied ? 1 : 0);
}

// The text is value;seat, so 3;1 means a 3 on the die of seat 1. Values 0 and 7 lie just outside
// the 1 to 6 of a die, and seat 4 just past the last index 3. The row names become test names, so
// they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, DieEvents,
    ::testing::Values(EventRow{"from_the_seats_player", 50, std::string("3;1"), kBob, true},
                      EventRow{"later_fields_are_not_read", 50, std::string("3;1;x"), kBob, true},
                      EventRow{"from_another_player", 50, std::string("3;1"), kCarol, false},
                      EventRow{"from_an_actor_not_in_the_room", 50, std::string("3;1"), kStranger, false},
                      EventRow{"empty_text", 50, std::string(""), kBob, false},
                      EventRow{"one_field", 50, std::string("3"), kBob, false},
                      EventRow{"empty_second_field", 50, std::string("3;"), kBob, false},
                      EventRow{"empty_first_field", 50, std::string(";1"), kBob, false},
                      EventRow{"letters", 50, std::string("a;1"), kBob, false},
                      EventRow{"letters_in_the_seat", 50, std::string("3;b"), kBob, false},
                      EventRow{"a_fraction", 50, std::string("3.5;1"), kBob, false},
                      EventRow{"a_space", 50, std::string(" 3;1"), kBob, false},
                      EventRow{"too_large_for_an_integer", 50, std::string("99999999999;1"), kBob, false},
                      EventRow{"seat_beyond_the_list", 50, std::string("3;4"), kBob, false},
                      EventRow{"negative_seat", 50, std::string("3;-1"), kBob, false},
                      EventRow{"value_0", 50, std::string("0;1"), kBob, false},
                      EventRow{"value_7", 50, std::string("7;1"), kBob, false},
                      EventRow{"integer_content", 50, std::int32_t{31}, kBob, false},
                      EventRow{"no_content", 50, std::monostate{}, kBob, false},
                      EventRow{"the_unused_pawn_remove_code", 52, std::string("3;1"), kBob, false},
                      EventRow{"a_match_event_code", 172, std::string("3;1"), kBob, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Bob's pawn 1 stands on his entry 10, pawn 2 on 53 and pawn 3 has finished.
class MoveEvents : public ::testing::TestWithParam<EventRow> {};

// Bob's three placed pawns give the rows a pawn in mid-route, one that can finish exactly, and one
// with nowhere left to go; pawn 0 stays in the yard.
TEST_P(MoveEvents, ReplayTheSendersMoveOnlyWhenWellFormed) {
  const EventRow& row = GetParam();
  BoardFixture board;
  board.place(1, 1, 10);
  board.place(1, 2, 53);
  board.place(1, 3, 56);
  board.setTurn(1);
  board.room().deliver(row.code, row.content, row.sender);
  // Asked before any time passes: an accepted move has the pawn moving as soon as the event is
  // delivered.
  EXPECT_EQ(board.anyPawnMoving(), row.applied);
  EXPECT_EQ(board.turns().count("PauseTimers"), row.applied ? 1 : 0);
  // The invariant counts a moving pawn as a fault, so the walk must be over before it is checked.
  board.run(2.0);
  EXPECT_BOARD_OK(board.scene());
  if (!row.applied) {
    EXPECT_EQ(board.board().steps, 5);
    EXPECT_EQ(board.pawn(1, 0).currentPosition, -1);
    EXPECT_EQ(board.pawn(1, 1).currentPosition, 10);
    EXPECT_EQ(board.pawn(1, 2).currentPosition, 53);
  }
}

// The text is pawn;seat;value. Pawn 2 stands on 53, so a 3 takes it to the finish on 56, while a 4
// would need 57 and is refused. A yard pawn is accepted with a 3, not only with a six: the
// receiving side replays what the sender reports.
INSTANTIATE_TEST_SUITE_P(
    Table, MoveEvents,
    ::testing::Values(EventRow{"from_the_seats_player", 51, std::string("1;1;3"), kBob, true},
                      EventRow{"a_yard_pawn_is_replayed_as_received", 51, std::string("0;1;3"), kBob, true},
                      EventRow{"to_the_finish", 51, std::string("2;1;3"), kBob, true},
                      EventRow{"from_another_player", 51, std::string("1;1;3"), kCarol, false},
                      EventRow{"from_an_actor_not_in_the_room", 51, std::string("1;1;3"), kStranger, false},
                      EventRow{"two_fields", 51, std::string("1;1"), kBob, false},
                      EventRow{"letters_in_the_value", 51, std::string("1;1;x"), kBob, false},
                      EventRow{"pawn_beyond_the_list", 51, std::string("4;1;3"), kBob, false},
                      EventRow{"negative_pawn", 51, std::string("-1;1;3"), kBob, false},
                      EventRow{"seat_beyond_the_list", 51, std::string("1;4;3"), kBob, false},
                      EventRow{"value_0", 51, std::string("1;1;0"), kBob, false},
                      EventRow{"value_7", 51, std::string("1;1;7"), kBob, false},
                      EventRow{"beyond_the_finish", 51, std::string("2;1;4"), kBob, false},
                      EventRow{"a_finished_pawn", 51, std::string("3;1;1"), kBob, false},
                      EventRow{"integer_content", 51, std::int32_t{113}, kBob, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Two moves after a six can arrive together: the second waits for the
// pawn to finish the first, then walks on from there.
TEST(MoveEvents, ASecondMoveOfAPawnStillMovingWaitsUntilTheFirstHasArrived) {
  BoardFixture board;
  board.place(1, 1, 10);
  board.setTurn(1);
  board.room().deliver(51, std::string("1;1;3"), kBob);
  board.room().deliver(51, std::string("1;1;3"), kBob);
  // currentPosition names the target as soon as a walk starts: 10 + 3 is 13 at once, while the
  // second move is still held and has not made it 16.
  EXPECT_EQ(board.pawn(1, 1).currentPosition, 13);
  board.run(2.0);
  EXPECT_EQ(board.pawn(1, 1).currentPosition, 16);
  EXPECT_FALSE(board.pawn(1, 1).isMoving());
  EXPECT_BOARD_OK(board.scene());
}

TEST(MoveEvents, CarryTheFullValueOfAJoint) {
  BoardFixture board({.mode = match::MyGameMode::Master});
  board.place(1, 1, 10);
  board.place(1, 2, 10);
  // Both pawns have to stand on 10 already; pawn 2 leads.
  board.makeJoint(1, 1, 2);
  board.setTurn(1);
  // The event carries the thrown 6; the receiver halves it, so both pawns go from 10 to 13.
  board.room().deliver(51, std::string("2;1;6"), kBob);
  board.run(2.0);
  EXPECT_EQ(board.pawn(1, 1).currentPosition, 13);
  EXPECT_EQ(board.pawn(1, 2).currentPosition, 13);
  EXPECT_BOARD_OK(board.scene());
}

using Applied = std::vector<std::string>;

// What can take effect at once does; what cannot waits, and everything
// after it waits behind it, even when it could take effect itself.
TEST(HeldEvents, TakeEffectInTheOrderTheyArrived) {
  rules::HeldEvents held;
  Applied applied;
  bool secondReady = false;
  held.submit([] { return true; }, [&] { applied.push_back("first"); });
  EXPECT_EQ(applied, Applied{"first"});
  EXPECT_FALSE(held.holding());
  // Its condition is false for now, so it stays in line and blocks the third, whose condition is
  // already true.
  held.submit([&] { return secondReady; }, [&] { applied.push_back("second"); });
  held.submit([] { return true; }, [&] { applied.push_back("third"); });
  held.release();
  EXPECT_EQ(applied, Applied{"first"});
  EXPECT_TRUE(held.holding());
  // The held condition reads this flag by reference, so the next release sees the new value.
  secondReady = true;
  held.release();
  EXPECT_EQ(applied, (Applied{"first", "second", "third"}));
  EXPECT_FALSE(held.holding());
}

// An event submitted, or a release asked for, while another takes effect
// (a pawn arriving at once) joins the line behind what is already in it
// instead of cutting in, whether the outer one took effect at once or was
// released from the line.
TEST(HeldEvents, AnEventSubmittedWhileAnotherTakesEffectJoinsTheLine) {
  struct Row {
    bool outerWaits;
    Applied order;
  };
  // With the outer event applied at once, the inner one is in line before next is submitted. With
  // the outer one waiting, next already stands behind it when it is released, so the inner event
  // goes last.
  for (const Row& row : {Row{false, {"outer", "inner", "next"}}, Row{true, {"outer", "next", "inner"}}}) {
    rules::HeldEvents held;
    Applied applied;
    bool outerReady = !row.outerWaits;
    held.submit([&] { return outerReady; }, [&] {
      held.submit([] { return true; }, [&] { applied.push_back("inner"); });
      // A release from inside an event must not start the inner one here; as outer is recorded
      // last, that would show as inner before outer.
      held.release();
      applied.push_back("outer");
    });
    held.submit([] { return true; }, [&] { applied.push_back("next"); });
    outerReady = true;
    held.release();
    EXPECT_EQ(applied, row.order) << "outer waits: " << row.outerWaits;
    EXPECT_FALSE(held.holding());
  }
}

}  // namespace
