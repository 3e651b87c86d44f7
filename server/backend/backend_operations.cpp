/*
 * Describes the backend operations as data: a row joins a name, who may call it, the rules for its
 * body fields and the handler to run. makeTable() builds the rows, backendOperations() keeps them
 * for the life of the program, and findOperation() searches them by name. The rules are merely
 * stated here, not applied, so a handler depends on them having been checked before it runs.
 */
#include "server/backend/backend_operations.h"

#include <limits>

#include "server/backend/player_data_handlers.h"
#include "server/backend/sign_in_handlers.h"
#include "server/backend/social_graph_handlers.h"

namespace server {

namespace {

using backend_error::kInvalidEmailAddress;
using backend_error::kInvalidPassword;

// Bounds startPosition to what a signed 32-bit integer holds; the type is 64-bit because FieldRule
// stores its limits that way.
constexpr std::int64_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();
// Shared by player ids, statistic names, display names and recovery codes, so changing it moves
// all those limits together.
constexpr std::int64_t kMaxIdBytes = 64;
constexpr std::int64_t kMaxEmailBytes = 254;
constexpr std::int64_t kMaxPasswordBytes = 100;
// Asked for where a password is set, at registration and reset. LoginWithEmail asks for 1 byte, so
// a 4-byte password breaks the rule at registration but meets it at sign-in. Lengths are bytes:
// three two-byte UTF-8 characters reach 6.
constexpr std::int64_t kMinPasswordBytes = 6;
constexpr std::int64_t kMaxAccessTokenBytes = 4096;
// Limits the entries of one write, to user data or statistics; the lists of names in read requests
// may hold up to 100.
constexpr std::int64_t kMaxKeysPerRequest = 16;
constexpr std::int64_t kMaxLeaderboardCount = 100;

// Optional, but held to 1..64 bytes when sent, so an empty string breaks the rule instead of
// passing for an absent field.
const FieldRule kPlayerId{"playerId", FieldKind::Text, false, 1, kMaxIdBytes};
const FieldRule kStatisticName{"statisticName", FieldKind::Text, true, 1, kMaxIdBytes};
const FieldRule kMaxResults{"maxResultsCount", FieldKind::Integer, true, 1, kMaxLeaderboardCount};

// The numbers in a field rule are its min and max, and their unit depends on the kind: bytes for
// Text, entries for lists and objects, the value itself for Integer. Writes start at 1 entry, so
// an empty "data" object breaks the rule, while "keys" may be an empty list. Rows that take a
// playerId with SignedIn access let one player name another; with Owner access the same field must
// match the caller.
std::vector<BackendOperation> makeTable() {
  return {
      // Sign-in, registration and recovery
      {"LoginWithCustomID", Access::Public, {{"customId", FieldKind::Text, true, 1, 100}}, loginWithCustomId},
      {"RegisterWithEmail",
       Access::Public,
       {{"email", FieldKind::Text, true, 3, kMaxEmailBytes, kInvalidEmailAddress},
        {"password", FieldKind::Text, true, kMinPasswordBytes, kMaxPasswordBytes, kInvalidPassword}},
       registerWithEmail},
      {"LoginWithEmail",
       Access::Public,
       {{"email", FieldKind::Text, true, 1, kMaxEmailBytes},
        {"password", FieldKind::Text, true, 1, kMaxPasswordBytes}},
       loginWithEmail},
      {"SendAccountRecoveryEmail",
       Access::Public,
       {{"email", FieldKind::Text, true, 1, kMaxEmailBytes}},
       sendAccountRecoveryEmail},
      {"ResetPassword",
       Access::Public,
       {{"recoveryCode", FieldKind::Text, true, 1, kMaxIdBytes},
        {"password", FieldKind::Text, true, kMinPasswordBytes, kMaxPasswordBytes, kInvalidPassword}},
       resetPassword},
      {"LoginWithSocialToken",
       Access::Public,
       {{"accessToken", FieldKind::Text, true, 1, kMaxAccessTokenBytes}},
       loginWithSocialToken},
      {"LinkSocialAccount",
       Access::Owner,
       {{"accessToken", FieldKind::Text, true, 1, kMaxAccessTokenBytes},
        {"forceLink", FieldKind::Bool, false, 0, 1},
        kPlayerId},
       linkSocialAccount},
      {"GetRoomServiceToken",
       Access::Owner,
       {{"applicationId", FieldKind::Text, false, 1, 128}, kPlayerId},
       getRoomServiceToken},

      // Player data
      {"GetUserData",
       Access::SignedIn,
       {kPlayerId, {"keys", FieldKind::TextList, false, 0, 100}},
       getUserData},
      {"UpdateUserData",
       Access::Owner,
       {{"data", FieldKind::UserData, true, 1, kMaxKeysPerRequest}, kPlayerId},
       updateUserData},
      {"UpdateDisplayName",
       Access::Owner,
       {{"displayName", FieldKind::Text, true, 1, kMaxIdBytes}, kPlayerId},
       updateDisplayName},
      {"GetPlayerStatistics",
       Access::SignedIn,
       {kPlayerId, {"statisticNames", FieldKind::TextList, false, 0, 100}},
       getPlayerStatistics},
      {"UpdatePlayerStatistics",
       Access::Owner,
       {{"statistics", FieldKind::StatisticList, true, 1, kMaxKeysPerRequest}, kPlayerId},
       updatePlayerStatistics},

      // Friends and leaderboards
      {"GetFriendsList", Access::Owner, {kPlayerId}, getFriendsList},
      {"AddFriend",
       Access::Owner,
       {{"friendPlayerId", FieldKind::Text, true, 1, kMaxIdBytes}, kPlayerId},
       addFriend},
      {"RemoveFriend",
       Access::Owner,
       {{"friendPlayerId", FieldKind::Text, true, 1, kMaxIdBytes}, kPlayerId},
       removeFriend},
      {"GetLeaderboard",
       Access::SignedIn,
       {kStatisticName, kMaxResults, {"startPosition", FieldKind::Integer, false, 0, kMaxInt32}},
       getLeaderboard},
      {"GetLeaderboardAroundPlayer",
       Access::SignedIn,
       {kStatisticName, kMaxResults, kPlayerId},
       getLeaderboardAroundPlayer},
  };
}

}  // namespace

// Built on the first call, which the language makes safe between threads, and constant from then
// on, so references and pointers into it stay valid while the program runs.
const std::vector<BackendOperation>& backendOperations() {
  static const std::vector<BackendOperation> table = makeTable();
  return table;
}

// Compares names exactly, case included: "getuserdata" finds nothing. The pointer leads into the
// shared table and must not be deleted.
const BackendOperation* findOperation(std::string_view name) {
  for (const BackendOperation& operation : backendOperations()) {
    if (operation.name == name) return &operation;
  }
  return nullptr;
}

}  // namespace server
