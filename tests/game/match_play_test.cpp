// Whole matches played by scripted players on several phones: every phone's
// board is compared after every move, and at the end the finishing orders
// and the coins each phone wrote.
#include <gtest/gtest.h>

#include "app/ludo_sim_match.h"

namespace {

using app::SimMatch;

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
