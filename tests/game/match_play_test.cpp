// Whole matches played by scripted players on several phones: every phone's
// board is compared after every move, and at the end the finishing orders
// and the coins each phone wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/ludo_sim_match.h"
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
  std::vector<std::vector<std::string>> boards;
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

}  // namespace
