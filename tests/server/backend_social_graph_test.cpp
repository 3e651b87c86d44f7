/*
 * Checks friends lists and the coins leaderboard through the backend's named operations. The
 * friends tests each sign in their own guests, while the leaderboard tests use a fixture that
 * signs in six ranked players before each test. Replies are flattened into short texts by
 * friendsOf and board, so one comparison covers the entries, their values and their order.
 */
#include <gtest/gtest.h>

#include "backend_test_support.h"

namespace server_test {
namespace {

namespace json = boost::json;

// Friends as "id/displayName" texts, in the listed order.
std::vector<std::string> friendsOf(BackendHarness& harness, const Player& player) {
  const auto reply = harness.call("GetFriendsList", {}, player);
  EXPECT_TRUE(reply.ok) << reply.message;
  std::vector<std::string> friends;
  for (const auto& entry : reply.body.at("friends").as_array()) {
    const auto& row = entry.as_object();
    friends.push_back(text(row.at("playerId")) + "/" +
                      (row.contains("displayName") ? text(row.at("displayName")) : "-"));
  }
  return friends;
}

// ---- Friends ----

TEST(BackendFriends, AddingIsOneDirectionalAndListsDisplayNames) {
  BackendHarness harness;
  const Player ann = harness.guest("device-ann");
  const Player bob = harness.guest("device-bob");
  const Player cid = harness.guest("device-cid");
  // Only bob gets a display name, his own id, so the final list covers both a friend with a name
  // and one without, shown as "-".
  ASSERT_TRUE(harness.call("UpdateDisplayName", {{"displayName", bob.id}}, bob).ok);

  struct Row {
    std::string op;
    const Player* who;
    std::string code;
  };
  // All rows act as ann and run in order: a second add of bob, adding herself and a second removal
  // of cid are refused. Cid is removed and added again, so the list ends as bob, then cid.
  const Row rows[] = {
      {"AddFriend", &bob, ""},         {"AddFriend", &cid, ""},    {"AddFriend", &bob, "ALREADY_FRIENDS"},
      {"AddFriend", &ann, "BAD_BODY"}, {"RemoveFriend", &cid, ""}, {"RemoveFriend", &cid, "NOT_FRIENDS"},
      {"AddFriend", &cid, ""},
  };
  for (const Row& row : rows) {
    const auto reply = harness.call(row.op, {{"friendPlayerId", row.who->id}}, ann);
    EXPECT_EQ(reply.code, row.code) << row.op << " " << row.who->id << ": " << reply.message;
  }
  EXPECT_EQ(friendsOf(harness, ann), (std::vector<std::string>{bob.id + "/" + bob.id, cid.id + "/-"}));
  // Ann's adding bob must not put her on his list.
  EXPECT_TRUE(friendsOf(harness, bob).empty());
  EXPECT_EQ(harness.call("AddFriend", {{"friendPlayerId", "FFFFFFFFFFFFFFFF"}}, ann).code,
            "ACCOUNT_NOT_FOUND");
}

TEST(BackendFriends, OnlyTheOwnerChangesOrReadsTheList) {
  BackendHarness harness;
  const Player ann = harness.guest("device-ann");
  const Player bob = harness.guest("device-bob");
  // The ticket is ann's but the body names bob as the owner, so a valid session alone is not
  // enough. The call further down without a player sends an empty session and is refused earlier,
  // as not signed in.
  EXPECT_EQ(harness.call("AddFriend", {{"friendPlayerId", bob.id}, {"playerId", bob.id}}, ann).code,
            "NOT_ALLOWED");
  EXPECT_EQ(harness.call("GetFriendsList", {{"playerId", bob.id}}, ann).code, "NOT_ALLOWED");
  EXPECT_EQ(harness.call("AddFriend", {{"friendPlayerId", bob.id}}).code, "NOT_SIGNED_IN");
  EXPECT_TRUE(friendsOf(harness, ann).empty());
  EXPECT_TRUE(friendsOf(harness, bob).empty());
}

// ---- Leaderboards ----

class BackendLeaderboard : public ::testing::Test {
 protected:
  // Six players with coins 100, 600, 300, 500, 200, 400 in order of sign-in; the ranking is
  // then p1 p3 p5 p2 p4 p0 by coins alone.
  void SetUp() override {
    const int coins[] = {100, 600, 300, 500, 200, 400};
    for (int i = 0; i < 6; ++i) {
      players.push_back(harness.guest("device-" + std::to_string(i)));
      // Naming each player after its own id lets board check that an entry's name and id belong to
      // the same account. A failed assertion here ends SetUp, and the test body is then not run.
      ASSERT_TRUE(harness.call("UpdateDisplayName", {{"displayName", players[i].id}}, players[i]).ok);
      // Coins are stored as text under the statistic's name, while the leaderboard returns them as
      // integers.
      ASSERT_TRUE(harness
                      .call("UpdateUserData", {{"data", {{"coinsLeaderboard", std::to_string(coins[i])}}}},
                            players[i])
                      .ok);
    }
  }

  // "<player index>@<position>=<value>" for each entry.
  std::string board(const Answer& reply) {
    EXPECT_TRUE(reply.ok) << reply.message;
    std::string out;
    for (const auto& entry : reply.body.at("leaderboard").as_array()) {
      const std::string id = text(entry.at("playerId"));
      EXPECT_EQ(text(entry.at("displayName")), id);
      // An id that is not among the players leaves the index at the size, so it shows as p6 and
      // fails the comparison instead of reading past the end.
      std::size_t index = 0;
      while (index < players.size() && players[index].id != id) ++index;
      out += "p" + std::to_string(index) + "@" + std::to_string(entry.at("position").as_int64()) + "=" +
             std::to_string(entry.at("statValue").as_int64()) + " ";
    }
    return out;
  }

  BackendHarness harness;
  std::vector<Player> players;
};

TEST_F(BackendLeaderboard, TopAndAroundRankByTheCoinsValue) {
  // The viewer is p0, who ranks last with 100 coins. Positions count from 0, so a start position
  // of 4 leaves two of the six entries even though 100 are asked for. Around a player, a count of
  // 1 gives just that player, and a count of 3 around p2 at position 3 gives positions 2 to 4.
  // Naming another player is allowed here, unlike with friends lists.
  const Player& viewer = players[0];
  EXPECT_EQ(board(harness.call("GetLeaderboard",
                               {{"statisticName", "coinsLeaderboard"}, {"maxResultsCount", 3}}, viewer)),
            "p1@0=600 p3@1=500 p5@2=400 ");
  EXPECT_EQ(
      board(harness.call(
          "GetLeaderboard",
          {{"statisticName", "coinsLeaderboard"}, {"maxResultsCount", 100}, {"startPosition", 4}}, viewer)),
      "p4@4=200 p0@5=100 ");
  EXPECT_EQ(board(harness.call("GetLeaderboardAroundPlayer",
                               {{"statisticName", "coinsLeaderboard"}, {"maxResultsCount", 1}}, viewer)),
            "p0@5=100 ");
  EXPECT_EQ(board(harness.call(
                "GetLeaderboardAroundPlayer",
                {{"statisticName", "coinsLeaderboard"}, {"maxResultsCount", 3}, {"playerId", players[2].id}},
                viewer)),
            "p5@2=400 p2@3=300 p4@4=200 ");
}

TEST_F(BackendLeaderboard, CoinChangesMoveThePlayerAtOnce) {
  // From 100 to 700 coins takes p0 past the leader's 600, so its position goes from 5 to 0.
  ASSERT_TRUE(harness.call("UpdateUserData", {{"data", {{"coinsLeaderboard", "700"}}}}, players[0]).ok);
  EXPECT_EQ(board(harness.call("GetLeaderboardAroundPlayer",
                               {{"statisticName", "coinsLeaderboard"}, {"maxResultsCount", 1}}, players[0])),
            "p0@0=700 ");
}

TEST_F(BackendLeaderboard, CountsOutsideTheLimitsAreRefused) {
  // These lie just outside the range on both sides; a count of 1 and a count of 100 are accepted
  // in the ranking test.
  for (int count : {0, 101}) {
    EXPECT_EQ(harness
                  .call("GetLeaderboard", {{"statisticName", "coinsLeaderboard"}, {"maxResultsCount", count}},
                        players[0])
                  .code,
              "BAD_BODY");
  }
  // The count is valid here, so the refusal comes from the player id, which belongs to no account.
  EXPECT_EQ(harness
                .call("GetLeaderboardAroundPlayer",
                      {{"statisticName", "coinsLeaderboard"},
                       {"maxResultsCount", 1},
                       {"playerId", "FFFFFFFFFFFFFFFF"}},
                      players[0])
                .code,
            "ACCOUNT_NOT_FOUND");
}

}  // namespace
}  // namespace server_test
