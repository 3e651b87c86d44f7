/*
 * Pins the constant tables behind the shop and the chat to literal values, so that a changed
 * price, label, message or key shows up as a failure. Several tables are parallel and tied
 * together only by index, which is why sizes are asserted before a loop or subscript reaches into
 * them. The price tables are also checked for order, the preference keys for uniqueness. The tests
 * only read the tables and can run in any order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config/static_strings.h"

namespace {

using config::StaticStrings;

TEST(StaticStrings, TablesPairEveryFeeWithItsLabelInRisingOrder) {
  ASSERT_EQ(StaticStrings::bidValues.size(), 8u);
  ASSERT_EQ(StaticStrings::bidValuesStrings.size(), StaticStrings::bidValues.size());
  const std::pair<int, const char*> expected[] = {{500, "500"},        {2000, "2000"},    {10000, "10k"},
                                                  {50000, "50k"},      {250000, "250k"},  {1000000, "1M"},
                                                  {2000000, "2M"},     {5000000, "5M"}};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(StaticStrings::bidValues[i], expected[i].first) << "table " << i;
    EXPECT_EQ(StaticStrings::bidValuesStrings[i], expected[i].second) << "table " << i;
    // Index 0 has no predecessor, and i - 1 on an unsigned index would wrap round.
    if (i > 0) {
      EXPECT_GT(StaticStrings::bidValues[i], StaticStrings::bidValues[i - 1]);
    }
  }
}

TEST(StaticStrings, ChatPacksHaveSixNamedPacksOfSixDistinctMessages) {
  ASSERT_EQ(StaticStrings::chatNames.size(), 6u);
  ASSERT_EQ(StaticStrings::chatPrices.size(), 6u);
  ASSERT_EQ(StaticStrings::chatMessagesExtended.size(), 6u);
  for (const auto& pack : StaticStrings::chatMessagesExtended) {
    ASSERT_EQ(pack.size(), 6u);
    // The set drops repeats, so a pack with one message listed twice gives 5 here although its
    // size is still 6.
    std::set<std::string_view> distinct(pack.begin(), pack.end());
    EXPECT_EQ(distinct.size(), 6u);
    for (auto message : pack) EXPECT_FALSE(message.empty());
  }
  // Sizes alone would not notice two packs or messages changing places; these literals fix the
  // position of a few.
  EXPECT_EQ(StaticStrings::chatMessagesExtended[1][3], ";D");
  EXPECT_EQ(StaticStrings::chatMessagesExtended[5][5], "Of course");
  EXPECT_EQ(StaticStrings::emojisPrices.size(), 5u);
  EXPECT_EQ(StaticStrings::chatMessages.size(), 18u);
  EXPECT_EQ(StaticStrings::chatMessages.front(), "Please don't kill");
  EXPECT_EQ(StaticStrings::chatMessages.back(), "Nice move");
}

TEST(StaticStrings, PricesRiseWithTheItemIndex) {
  // Starting at 1 leaves each item a predecessor. The comparison is strict, so two equal prices
  // fail too.
  for (std::size_t i = 1; i < StaticStrings::chatPrices.size(); ++i)
    EXPECT_GT(StaticStrings::chatPrices[i], StaticStrings::chatPrices[i - 1]);
  for (std::size_t i = 1; i < StaticStrings::emojisPrices.size(); ++i)
    EXPECT_GT(StaticStrings::emojisPrices[i], StaticStrings::emojisPrices[i - 1]);
}

TEST(StaticStrings, PreferenceSwitchKeysAreDistinct) {
  const std::set<std::string_view> keys = {StaticStrings::SoundsKey, StaticStrings::VibrationsKey,
                                           StaticStrings::NotificationsKey, StaticStrings::FriendsRequestesKey,
                                           StaticStrings::PrivateRoomKey, config::GDPR_Strings::playerPrefsKey};
  // Two switches sharing a key would shrink the set to 5.
  EXPECT_EQ(keys.size(), 6u);
  EXPECT_EQ(StaticStrings::leaderboardName, "coinsLeaderboard");
}

}  // namespace
