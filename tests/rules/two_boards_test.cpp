// Two devices of one match — two humans and two bots — fed the same bot
// script and each other's events stay identical move for move.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "lobby/play_fab_manager.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "rules/board_fixture.h"
#include "rules/board_invariant.h"
#include "rules/game_dice_controller.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_pawn_controller.h"
#include "rules/turn_control_stand_in.h"

namespace {

using rules_test::BoardFixture;

// The order is the seat index, and both devices get the same list. Alice and bob sit at seats 0
// and 1, each local to one device, and the bots at 2 and 3.
const std::vector<std::string> kSeats = {"alice", "bob", "carol_BOT", "dave_BOT"};
// In seconds of the simulated clock.
constexpr double kLatency = 0.08;

// What every device must agree on: where each seat's pawns stand.
using Snapshot = std::vector<int>;

Snapshot snapshot(BoardFixture& board) {
  Snapshot positions;
  for (int seat = 0; seat < 4; ++seat) {
    // Sixteen values, seat by seat, so pawn i of a seat is at seat * 4 + i.
    for (int i = 0; i < 4; ++i) positions.push_back(board.pawn(seat, i).currentPosition);
  }
  return positions;
}

std::string show(const Snapshot& s) {
  std::ostringstream out;
  // Puts a bar before every fourth value except the first, which separates the seats.
  for (std::size_t i = 0; i < s.size(); ++i) out << (i % 4 == 0 && i ? " | " : " ") << s[i];
  return out.str();
}

// The room between the devices: everything one raises reaches the other
// after a fixed latency, in order, with the sender's actor number.
class Table {
 public:
  // The devices get different seeds on purpose: what they share is the bot script and the events,
  // so agreement cannot come from equal random numbers. The script is generated once, on alice's
  // device, and then read in by both.
  Table(match::MyGameMode mode, std::uint64_t seed)
      : alice({.seats = kSeats, .localSeat = 0, .mode = mode, .seed = seed, .name = "alice"}),
        bob({.seats = kSeats, .localSeat = 1, .mode = mode, .seed = seed + 1, .name = "bob"}) {
    std::string script;
    {
      // The inner block ends alice's scope before bob's is opened, so each manager is created with
      // its own device current.
      engine::DeviceScope scope(alice.device());
      auto& creator = alice.device().createRoot("PlayFabManager").addComponent<lobby::PlayFabManager>();
      script = creator.generateBotMoves();
      creator.extractBotMoves(script);
    }
    engine::DeviceScope scope(bob.device());
    bob.device().createRoot("PlayFabManager").addComponent<lobby::PlayFabManager>().extractBotMoves(script);
    link(alice, bob, 1);
    link(bob, alice, 2);
  }

  // Runs both devices on one clock, each local player tapping its die and
  // its first highlighted pawn at once, until `seconds` have passed.
  void play(double seconds) {
    for (BoardFixture* board : {&alice, &bob}) {
      engine::DeviceScope scope(board->device());
      board->turns().SetTurn();
    }
    const double end = clock() + seconds;
    while (clock() < end && !(alice.turns().matchOver() && bob.turns().matchOver())) {
      // Both devices advance by the same step, the shortest one that either needs. It is also cut
      // to the next message's due time, so that neither clock runs far past a delivery.
      double step = std::min(alice.device().nextStep(end - clock()), bob.device().nextStep(end - clock()));
      if (!inFlight.empty()) step = std::min(step, std::max(0.0, inFlight.front().due - clock()));
      // A step of zero, for instance when a message is due right now, would leave the clock
      // standing and the loop spinning.
      step = std::max(step, 1e-6);
      alice.device().runFrame(step);
      bob.device().runFrame(step);
      // The small tolerance lets a message through when adding up steps leaves the clock a
      // rounding error short of its due time.
      while (!inFlight.empty() && inFlight.front().due <= clock() + 1e-12) {
        // Moved out and removed before it runs, because a delivery may put new messages into the
        // same queue.
        auto deliver = std::move(inFlight.front().deliver);
        inFlight.pop_front();
        deliver();
      }
      for (BoardFixture* board : {&alice, &bob}) {
        tapAsAPlayer(*board);
        record(*board, board == &alice ? aliceSeen : bobSeen);
      }
    }
  }

  BoardFixture alice;
  BoardFixture bob;
  std::vector<Snapshot> aliceSeen;
  std::vector<Snapshot> bobSeen;

 private:
  struct Message {
    double due;
    std::function<void()> deliver;
  };

  // Both devices run the same frames, so either one's clock is the table's.
  double clock() { return alice.device().time(); }

  void link(BoardFixture& from, BoardFixture& to, int actor) {
    // The content is copied into the message because it is used after this call has returned. The
    // callbacks keep `this` and a reference to the other board, so a Table must stay where it was
    // built.
    from.room().onRaise = [this, &to, actor](std::uint8_t code, const services::EventContent& content) {
      inFlight.push_back({clock() + kLatency, [&to, code, content, actor] {
                            engine::DeviceScope scope(to.device());
                            to.room().deliver(code, content, actor);
                          }});
    };
    from.turns().runsTurns = true;
    from.turns().onHandOver = [this, &to](int seat) {
      inFlight.push_back({clock() + kLatency, [&to, seat] {
                            engine::DeviceScope scope(to.device());
                            to.turns().receiveHandOver(seat);
                          }});
    };
    // FinishedGame calls this before the hand-over, and the queue keeps that order. The other
    // device therefore knows the seat has finished before it looks for the next one.
    from.turns().onFinished = [this, &to](int seat) {
      // No device scope is needed here, as receiveFinished only adds the seat to a set.
      inFlight.push_back({clock() + kLatency, [&to, seat] { to.turns().receiveFinished(seat); }});
    };
  }

  void tapAsAPlayer(BoardFixture& board) {
    engine::DeviceScope scope(board.device());
    const int me = board.gm().myPlayerIndex;
    if (board.die(me).button->interactable) board.die(me).button->click();
    // The die comes first, so a throw that leaves a choice at once can be answered in the same
    // call. One pawn is tapped at most.
    for (int i = 0; i < 4; ++i) {
      if (board.pawn(me, i).button->interactable) {
        board.pawn(me, i).button->click();
        break;
      }
    }
  }

  void record(BoardFixture& board, std::vector<Snapshot>& seen) {
    // Positions in the middle of a move depend on timing and are left out. Repeats are dropped
    // too, so each entry is a position at rest that differs from the one before.
    if (board.anyPawnMoving()) return;
    Snapshot current = snapshot(board);
    if (!seen.empty() && seen.back() == current) return;
    EXPECT_BOARD_OK(board.scene()) << board.device().name();
    seen.push_back(std::move(current));
  }

  // Stays sorted by due time, since the latency is constant and the clock never goes back; looking
  // at the front is enough.
  std::deque<Message> inFlight;
};

class TwoBoards : public ::testing::TestWithParam<match::MyGameMode> {};

TEST_P(TwoBoards, StayIdenticalMoveForMove) {
  for (std::uint64_t seed : {3u, 29u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Table table(GetParam(), seed);
    table.play(300);
    const auto& a = table.aliceSeen;
    const auto& b = table.bobSeen;
    // Play may stop while one device has recorded a move that has not reached the other, so only
    // the part both have is compared.
    const std::size_t common = std::min(a.size(), b.size());
    EXPECT_GE(common, 40u) << "the match got going";
    EXPECT_LE(std::max(a.size(), b.size()) - common, 1u) << "one move in flight at most";
    for (std::size_t i = 0; i < common; ++i) {
      // Stops at the first difference, because everything after it would differ as a consequence.
      ASSERT_EQ(a[i], b[i]) << "after move " << i << ":\n alice" << show(a[i]) << "\n bob  " << show(b[i]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, TwoBoards,
                         ::testing::Values(match::MyGameMode::Classic, match::MyGameMode::Master,
                                           match::MyGameMode::Quick),
                         [](const auto& info) { return std::string(match::toString(info.param)); });

}  // namespace
