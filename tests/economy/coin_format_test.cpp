/*
 * Runs coinFormat over a table of amounts from zero to seven digits and beyond; a minus sign does
 * not count towards the two digits, so -7 gives "-07".
 */
#include <gtest/gtest.h>

#include "economy/coin_format.h"

namespace economy::test {
namespace {

TEST(CoinFormat, AtLeastTwoDigitsGroupedByThreeWithSpaces) {
  const struct {
    long long coins;
    const char* shown;
  } cases[] = {
      {0, "00"},       {7, "07"},           {10, "10"},           {999, "999"},
      {1000, "1 000"}, {250000, "250 000"}, {5000000, "5 000 000"}, {-300, "-300"},
      {-7, "-07"},     {2147483647, "2 147 483 647"},
  };
  for (const auto& c : cases) EXPECT_EQ(coinFormat(c.coins), c.shown) << c.coins;
}

}  // namespace
}  // namespace economy::test
