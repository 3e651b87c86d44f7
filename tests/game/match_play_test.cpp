// Whole matches played by scripted players on several phones: every phone's
// board is compared after every move, and at the end the finishing orders
// and the coins each phone wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/ludo_sim_match.h"
#include "engine/device.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "rules/board.h"
#include "rules/ludo_game_controller.h"
#include "match_steps.h"
#include "services/room_service.h"

namespace {

using app::SimMatch;

// Account ids are drawn at random on every run; a seat's rank among them is
// what a match is made of, so ids are written as "seat <rank>".
std::string ranked(std::string text, const std::vector<SimMatch::Seat>& seats) {
  for (std::size_t h = 0; h < seats.size(); ++h)
    for (std::size_t at; (at = text.find(seats[h].id)) != std::string::npos;)
      text.replace(at, seats[h].id.size(), "seat " + std::to_string(h));
  return text;
}

// The events one phone received, in order.
struct Heard : services::RoomListener {
  void onEvent(std::uint8_t code, const services::EventContent& content, int sender) override {
    std::string line = std::to_string(code) + " from " + std::to_string(sender) + ":";
    if (const auto* text = std::get_if<std::string>(&content)) line += " " + *text;
    if (const auto* number = std::get_if<std::int32_t>(&content)) line += " " + std::to_string(*number);
    events.push_back(std::move(line));
  }
  std::vector<std::string> events;
};

// What every phone went through in a match: the events it received, its
// board after each change, its finishing order and coins.
struct Course {
  std::vector<std::vector<std::string>> events;
  std::vector<std::vector<SimMatch::BoardKey>> boards;
  std::vector<std::string> standings;
  int movesChecked = 0;
};

Course playedCourse(SimMatch::Options o) {
  SimMatch table(o);
  table.setUp();
  std::vector<std::unique_ptr<Heard>> heard;
  for (SimMatch::Seat& seat : table.seats()) {
    heard.push_back(std::make_unique<Heard>());
    seat.phone->rooms.addListener(*heard.back());
  }
  const SimMatch::Result result = table.play();
  EXPECT_EQ(result.divergence, "");
  EXPECT_TRUE(result.completed);
  Course course;
  course.movesChecked = result.movesChecked;
  for (std::size_t h = 0; h < heard.size(); ++h) {
    table.seats()[h].phone->rooms.removeListener(*heard[h]);
    course.events.push_back({});
    for (const std::string& event : heard[h]->events) course.events.back().push_back(ranked(event, table.seats()));
    course.boards.push_back(table.seats()[h].boards);
  }
  for (const auto& standing : result.standings) {
    std::string line = standing.id + " coins " + std::to_string(standing.coinsAfter) + ", places:";
    for (const auto& id : standing.finishingOrder) line += " " + id;
    course.standings.push_back(ranked(line, table.seats()));
  }
  return course;
}

// How a phone's frames fall: each phone on its own clock, frames at 1/60 s
// only while it animates (or, jumping over animations, only at their ends),
// and otherwise at its own next due moment.
struct FrameClock {
  const char* name;
  bool framesWhileAnimating;
};

class PhoneFrames : public testing::TestWithParam<FrameClock> {};

// Sharing one frame clock with the others, and running frames while it
// animates, would give a phone many more frames, at other moments: that
// must not change what it sees.
TEST_P(PhoneFrames, APhoneOnItsOwnClockSeesWhatSharedFramesShowIt) {
  SimMatch::Options o;
  o.seats = 4;
  o.humans = 3;
  o.mode = match::MyGameMode::Quick;
  o.timeoutChance = 0.1;
  o.maxJitter = 0.2;
  o.maxSeconds = 3000;
  for (std::uint64_t seed : {5u, 6u}) {
    o.seed = seed;
    o.stepTogether = false;
    o.framesWhileAnimating = GetParam().framesWhileAnimating;
    const Course own = playedCourse(o);
    o.stepTogether = true;
    o.framesWhileAnimating = true;
    const Course shared = playedCourse(o);
    EXPECT_GT(own.movesChecked, 20) << "seed " << seed;
    EXPECT_EQ(own.movesChecked, shared.movesChecked) << "seed " << seed;
    for (int h = 0; h < o.humans; ++h) {
      EXPECT_EQ(own.events[h], shared.events[h]) << "seed " << seed << ", phone " << h;
      EXPECT_EQ(own.boards[h], shared.boards[h]) << "seed " << seed << ", phone " << h;
    }
    EXPECT_EQ(own.standings, shared.standings) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Clocks, PhoneFrames,
                         testing::Values(FrameClock{"FramesWhileAnimating", true},
                                         FrameClock{"JumpingOverAnimations", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Table {
  const char* name;
  int seats;
  int humans;
  match::MyGameType type;
  match::MyGameMode mode;
};

class WholeMatch : public testing::TestWithParam<Table> {};

TEST_P(WholeMatch, EveryPhoneAgreesMoveByMoveAndIsPaidByPlace) {
  const Table& t = GetParam();
  for (std::uint64_t seed : {3u}) {
    SimMatch::Options o;
    o.seed = seed;
    o.seats = t.seats;
    o.humans = t.humans;
    o.type = t.type;
    o.mode = t.mode;
    o.timeoutChance = 0.05;
    o.maxSeconds = 3000;
    SimMatch table(o);
    const SimMatch::Result result = table.play();
    // A match that never ends shows where it stands.
    if (!result.completed)
      for (int h = 0; h < t.humans; ++h) ADD_FAILURE() << "unfinished, phone " << h << ": " << table.board(h);
    EXPECT_EQ(result.divergence, "") << "seed " << seed;
    EXPECT_TRUE(result.completed) << "seed " << seed;
    EXPECT_GT(result.movesChecked, 20) << "seed " << seed;
    for (const auto& standing : result.standings) {
      EXPECT_EQ(standing.finishingOrder.size(), static_cast<std::size_t>(t.seats)) << standing.id;
      EXPECT_EQ(standing.coinsAfter, standing.expectedCoins) << standing.id;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, WholeMatch,
                         testing::Values(Table{"TwoHumans", 2, 2, match::MyGameType::TwoPlayer, match::MyGameMode::Classic},
                                         Table{"TwoHumansTwoBotsQuick", 4, 2, match::MyGameType::FourPlayer,
                                               match::MyGameMode::Quick},
                                         Table{"OneHumanThreeBots", 4, 1, match::MyGameType::FourPlayer,
                                               match::MyGameMode::Classic}),
                         [](const auto& info) { return std::string(info.param.name); });

// The match's own checks, each shown catching a fault planted on one phone.
class MatchChecks : public testing::Test {
 protected:
  MatchChecks() : m(options()) {
    m.setUp();
    m.setPosition([](rules::Board& board) { captureOnThree(board); });
  }

  static SimMatch::Options options() { return match_steps::table(2, 2, 5); }

  // Seat 0's pawn 0 three entries behind seat 1's pawn 0, neither on a safe
  // square: a 3 captures.
  static void captureOnThree(rules::Board& board) {
    for (int entry = 1; entry + 3 < board.finishEntry(0); ++entry) {
      const int target = board.routeSquare(0, entry + 3);
      if (board.isSafe(target) || board.isSafe(board.routeSquare(0, entry))) continue;
      for (int other = 1; other < board.finishEntry(1); ++other) {
        if (board.routeSquare(1, other) != target) continue;
        board.place({0, 0}, entry);
        board.place({1, 0}, other);
        return;
      }
    }
    FAIL() << "no square to capture on";
  }

  // Phone `human` carries seat 0's pawn 0 three entries on without the
  // capture, in its next frame as its own code would; `shown` puts its pawns
  // where its rules have them.
  void moveWithoutCapture(int human, bool shown) {
    m.device(human).post([this, human, shown] {
      rules::LudoGameController& board = m.boardController(human);
      board.model().place({0, 0}, board.model().position({0, 0}) + 3);
      if (shown) board.showBoard();
      board.boardChanged(board.model());
    });
  }

  std::string shownWrong(int human) {
    return "phone " + m.seats()[human].id + " shows a board its rules do not hold\n  shown: " + m.board(human) +
           "\n  rules: " + m.modelBoard(human) + "\n";
  }

  SimMatch m;
};

TEST_F(MatchChecks, APhoneSkippingACaptureIsCaughtWithBothBoardsAndTheEventsItReceived) {
  m.device(0).post([this] {
    rules::LudoGameController& board = m.boardController(0);
    EXPECT_EQ(board.applyMove({0, 0, 3}).captured.size(), 1u);
    board.showBoard();
  });
  moveWithoutCapture(1, true);
  m.run(1.0);
  const std::string captured = m.modelBoard(0);
  const std::string skipped = m.modelBoard(1);
  ASSERT_NE(captured, skipped);
  const std::string& report = m.divergence();
  EXPECT_EQ(report.rfind("boards disagree at move 1\n", 0), 0u) << report;
  for (int h : {0, 1}) {
    const std::string& id = m.seats()[h].id;
    EXPECT_NE(report.find("\n  " + id + ": " + (h == 0 ? captured : skipped) + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\n  events received by " + id + ":\n    t="), std::string::npos) << report;
  }
}

TEST_F(MatchChecks, APhoneShowingAPawnWhereItsRulesDoNotHaveItIsCaughtOnceItsPawnsRest) {
  moveWithoutCapture(0, true);
  moveWithoutCapture(1, false);
  m.run(1.0);
  EXPECT_EQ(m.seats()[1].boards.size(), 2u);
  EXPECT_EQ(m.divergence(), shownWrong(1));
}

// The check reads the pawns a seat's record names, also when the record
// comes to name other objects than at the last look.
TEST_F(MatchChecks, ASeatRecordNamingOtherPawnsIsReadAgain) {
  moveWithoutCapture(0, true);
  moveWithoutCapture(1, true);
  m.run(1.0);
  ASSERT_EQ(m.seats()[1].shownChecked, 2u);
  ASSERT_EQ(m.divergence(), "");
  auto& pawns = m.gameManager(1).playerObjects[0]->pawns;
  std::swap(pawns[0], pawns[1]);
  moveWithoutCapture(0, true);
  moveWithoutCapture(1, true);
  m.run(1.0);
  EXPECT_EQ(m.seats()[1].boards.size(), 3u);
  EXPECT_EQ(m.divergence(), shownWrong(1));
}

}  // namespace
