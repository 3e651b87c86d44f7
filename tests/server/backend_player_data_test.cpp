/*
 * Checks the rules for player data through whole backend calls: who may write it, which sizes and
 * types are refused, how the coins statistic is tied to the coins value, and that a display name
 * has one owner. Each test builds its own harness and signs in guests, so no state passes between
 * tests. Inside a test the calls share that state, and later expectations often rest on earlier
 * writes. After a refusal the tests read the data again, because the code alone does not prove
 * that nothing was stored.
 */
#include <gtest/gtest.h>

#include "backend_test_support.h"

namespace server_test {
namespace {

namespace json = boost::json;

// Reads all of the owner's data with the reader's session. A refusal is recorded as a test failure
// and gives an empty object, so the caller's comparison can still run.
json::object userData(BackendHarness& harness, const Player& reader, const Player& owner) {
  const auto reply = harness.call("GetUserData", {{"playerId", owner.id}}, reader);
  EXPECT_TRUE(reply.ok) << reply.message;
  return reply.ok ? reply.body.at("data").as_object() : json::object{};
}

// Gives nullopt when the answer has no coins entry, which keeps "never set" apart from a statistic
// of 0. The request also names wins, so the entry is looked up by name and not by position.
std::optional<std::int64_t> coinsStatistic(BackendHarness& harness, const Player& player) {
  const auto reply = harness.call("GetPlayerStatistics",
                                  {{"statisticNames", json::array{"coinsLeaderboard", "wins"}}}, player);
  EXPECT_TRUE(reply.ok) << reply.message;
  for (const auto& entry : reply.body.at("statistics").as_array()) {
    if (entry.at("statisticName") == "coinsLeaderboard") return entry.at("value").as_int64();
  }
  return std::nullopt;
}

// ---- Reading and writing ----

TEST(BackendUserData, AnySignedInPlayerReadsOnlyTheOwnerWrites) {
  BackendHarness harness;
  const Player ann = harness.guest("device-ann");
  const Player bob = harness.guest("device-bob");
  ASSERT_TRUE(harness.call("UpdateUserData", {{"data", {{"PlayerName", "Ann"}, {"Chats", ";'1'"}}}}, ann).ok);

  EXPECT_EQ(userData(harness, bob, ann), (json::object{{"PlayerName", "Ann"}, {"Chats", ";'1'"}}));
  // Emoji was never written, so it is left out of the answer and is not an error.
  const auto some =
      harness.call("GetUserData", {{"playerId", ann.id}, {"keys", json::array{"Chats", "Emoji"}}}, bob);
  EXPECT_EQ(some.body.at("data"), (json::object{{"Chats", ";'1'"}}));

  const auto intrusion =
      harness.call("UpdateUserData", {{"playerId", ann.id}, {"data", {{"PlayerName", "Bob"}}}}, bob);
  EXPECT_EQ(intrusion.code, "NOT_ALLOWED");
  // Naming a player id is allowed in a write as long as it is the caller's own.
  EXPECT_TRUE(
      harness.call("UpdateUserData", {{"playerId", bob.id}, {"data", {{"PlayerName", "Bob"}}}}, bob).ok);
  // Both reads are needed: the first shows that the refused write left Ann's name alone, the
  // second that Bob's write went to his own data.
  EXPECT_EQ(text(userData(harness, ann, ann).at("PlayerName")), "Ann");
  EXPECT_EQ(text(userData(harness, ann, bob).at("PlayerName")), "Bob");

  // Only the id of this player is used; the call itself runs under Ann's valid session, so the
  // refusal is about the account and not the sign-in.
  const Player nobody{"0000000000000000", ann.ticket};
  EXPECT_EQ(harness.call("GetUserData", {{"playerId", nobody.id}}, ann).code, "ACCOUNT_NOT_FOUND");
}

TEST(BackendUserData, LimitsRefuseTheWholeWrite) {
  BackendHarness harness(/*maxValueBytes=*/100);
  const Player ann = harness.guest("device-ann");
  auto keys = [](int count) {
    json::object data;
    for (int i = 0; i < count; ++i) data["k" + std::to_string(i)] = "v";
    return data;
  };
  struct Row {
    std::string what;
    json::value data;
    std::string code;  // empty: accepted
  };
  // The key limit counts one write and not the stored total: "a" is already stored when the 16
  // keys k0 to k15 are accepted. Most refused rows carry the key "c", and no accepted row does, so
  // finding "c" at the end would mean that part of a refused write was stored.
  const Row rows[] = {
      {"value at the limit", json::object{{"a", std::string(100, 'x')}}, ""},
      {"value over the limit", json::object{{"b", std::string(101, 'x')}, {"c", "ok"}}, "LIMIT_EXCEEDED"},
      {"keys at the limit", keys(16), ""},
      {"keys over the limit", keys(17), "LIMIT_EXCEEDED"},
      {"no keys", json::object{}, "LIMIT_EXCEEDED"},
      {"key at the limit", json::object{{std::string(64, 'k'), "v"}}, ""},
      {"key over the limit", json::object{{std::string(65, 'k'), "v"}, {"c", "ok"}}, "LIMIT_EXCEEDED"},
      {"empty key", json::object{{"", "v"}, {"c", "ok"}}, "LIMIT_EXCEEDED"},
      {"number value", json::object{{"c", 5}}, "BAD_BODY"},
      {"list instead of object", json::array{"c"}, "BAD_BODY"},
  };
  for (const Row& row : rows) {
    const auto reply = harness.call("UpdateUserData", {{"data", row.data}}, ann);
    EXPECT_EQ(reply.code, row.code) << row.what << ": " << reply.message;
  }
  EXPECT_FALSE(userData(harness, ann, ann).contains("c"));
}

// ---- The coins statistic ----

TEST(BackendUserData, CoinsStatisticFollowsEveryCoinsWrite) {
  BackendHarness harness;
  const Player ann = harness.guest("device-ann");
  struct Row {
    std::string value;
    bool accepted;
    std::optional<std::int64_t> statistic;
  };
  // The order matters, as all rows write to one player. The refused rows expect 42 because "0042"
  // was the last value accepted before them. Going from 5000 to 200 shows that the statistic
  // follows the latest value and not the highest, and the value with twenty nines does not fit in
  // 64 bits.
  const Row rows[] = {
      {"5000", true, 5000},
      {"200", true, 200},
      {"-500", true, -500},
      {"0042", true, 42},
      {"abc", false, 42},
      {"12.5", false, 42},
      {"", false, 42},
      {"+7", false, 42},
      {"99999999999999999999", false, 42},
      {"9223372036854775807", true, INT64_MAX},
      {"15000", true, 15000},
  };
  for (const Row& row : rows) {
    const auto reply = harness.call("UpdateUserData",
                                    {{"data", {{"coinsLeaderboard", row.value}, {"Emoji", row.value}}}}, ann);
    EXPECT_EQ(reply.ok, row.accepted) << row.value << ": " << reply.message;
    EXPECT_EQ(coinsStatistic(harness, ann), row.statistic) << row.value;
    const auto stored = userData(harness, ann, ann);
    // Both keys get the same text in one write, so they differ if a refused coins value still lets
    // Emoji through.
    EXPECT_EQ(text(stored.at("Emoji")), text(stored.at("coinsLeaderboard")));
  }
  // A write that does not touch the coins value must leave the statistic as it was.
  ASSERT_TRUE(harness.call("UpdateUserData", {{"data", {{"Chats", ";'3'"}}}}, ann).ok);
  EXPECT_EQ(coinsStatistic(harness, ann), 15000);
}

TEST(BackendUserData, CoinsStatisticIsWrittenOnlyThroughTheCoinsValue) {
  BackendHarness harness;
  const Player ann = harness.guest("device-ann");
  auto setStatistic = [&](std::string name, std::int64_t value) {
    return harness.call("UpdatePlayerStatistics",
                        {{"statistics", {{{"statisticName", name}, {"value", value}}}}}, ann);
  };
  EXPECT_EQ(setStatistic("coinsLeaderboard", 0).code, "STATISTIC_NOT_WRITABLE");
  ASSERT_TRUE(harness.call("UpdateUserData", {{"data", {{"coinsLeaderboard", "700"}}}}, ann).ok);
  EXPECT_EQ(setStatistic("coinsLeaderboard", 900).code, "STATISTIC_NOT_WRITABLE");
  // A direct write of the statistic is accepted only here, where it equals the stored coins value
  // of 700; 900 was refused just before.
  EXPECT_TRUE(setStatistic("coinsLeaderboard", 700).ok);
  EXPECT_TRUE(setStatistic("wins", 3).ok);
  EXPECT_EQ(coinsStatistic(harness, ann), 700);
  const auto all = harness.call("GetPlayerStatistics", {}, ann);
  // The two are coinsLeaderboard and wins; the refused writes added no entry.
  EXPECT_EQ(all.body.at("statistics").as_array().size(), 2u);
  EXPECT_EQ(harness.call("UpdatePlayerStatistics", {{"statistics", {{{"value", 1}}}}}, ann).code, "BAD_BODY");
}

// ---- Display names ----

TEST(BackendDisplayName, EachNameBelongsToOnePlayer) {
  BackendHarness harness;
  const Player ann = harness.guest("device-ann");
  const Player bob = harness.guest("device-bob");
  const auto set = harness.call("UpdateDisplayName", {{"displayName", ann.id}}, ann);
  ASSERT_TRUE(set.ok);
  EXPECT_EQ(text(set.body.at("displayName")), ann.id);
  EXPECT_EQ(harness.call("UpdateDisplayName", {{"displayName", ann.id}}, bob).code, "NAME_NOT_AVAILABLE");
  // A name that is too long is a malformed body here, while a user data key of the same length
  // gives LIMIT_EXCEEDED.
  EXPECT_EQ(harness.call("UpdateDisplayName", {{"displayName", std::string(65, 'n')}}, bob).code, "BAD_BODY");
  EXPECT_EQ(harness.call("UpdateDisplayName", {{"displayName", "x"}, {"playerId", ann.id}}, bob).code,
            "NOT_ALLOWED");
}

}  // namespace
}  // namespace server_test
