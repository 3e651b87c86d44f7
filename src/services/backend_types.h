#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace services {

// One account's user data: key to text value.
using UserData = std::map<std::string, std::string>;

// The answer of every sign-in. The session it opens stays inside the backend client.
struct SignInResult {
  std::string playerId;
  bool newlyCreated = false;  // this sign-in created the account
};

// A token with which the room and chat services accept the account.
struct RoomServiceToken {
  std::string playerId;
  std::string token;
  std::int64_t expiresAt = 0;  // Unix seconds
};

// One friend on the account's list.
struct FriendEntry {
  std::string playerId;
  std::string displayName;  // empty when the account has none
};

// One row of a leaderboard.
struct LeaderboardEntry {
  std::string playerId;
  std::string displayName;
  int position = 0;  // 0-based rank
  std::int64_t statValue = 0;
};

// One statistic to write.
struct StatisticUpdate {
  std::string statisticName;
  std::int64_t value = 0;
};

}  // namespace services
