// The player card's win rate and the rule every player name keeps.
#include <gtest/gtest.h>

#include <string>

#include "account/player_info_controller.h"
#include "account/player_name_check.h"

namespace account {
namespace {

// Exact halves go to the even neighbour: 3/8 is 37.5 and shows 38, while 1/8 is 12.5 and shows 12.
// No games gives 0%. 59/200 is an exact half too, 29.5, yet must show 29 and not 30, which pins
// the single-precision arithmetic.
TEST(WinRate, SinglePrecisionRoundedHalfToEven) {
  const struct {
    int wins;
    int games;
    const char* shown;
  } cases[] = {
      {3, 8, "38%"},   {1, 8, "12%"},   {5, 8, "62%"},  {0, 8, "0%"},    {4, 0, "0%"},    {8, 8, "100%"},
      // single and double precision round these differently
      {23, 40, "58%"}, {59, 200, "29%"}, {109, 200, "54%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlayerInfoController::winRate(c.wins, c.games), c.shown) << c.wins << "/" << c.games;
  }
}

// The limit lies at 128: that length is kept and 129 is refused. A lone no-break space counts as
// blank, and a cut-off UTF-8 sequence is refused.
TEST(PlayerNames, EmptyBlankControlOrOverlongNamesAreRefused) {
  const struct {
    std::string name;
    bool kept;
  } cases[] = {
      {"Ann", true},           {"Zoë 7", true},        {std::string(128, 'a'), true}, {"", false},
      {"   ", false},          {"\xC2\xA0", false},    {"a\tb", false},               {"a\nb", false},
      {"\x01x", false},        {"\x7F", false},        {std::string(129, 'a'), false}, {"\xFF\xFE", false},
      {"ab\xC3", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!playerNameProblem(c.name), c.kept) << c.name;
    // A refused name is replaced whole, not trimmed or repaired.
    EXPECT_EQ(shownPlayerName(c.name), c.kept ? c.name : "Player") << c.name;
  }
}

}  // namespace
}  // namespace account
