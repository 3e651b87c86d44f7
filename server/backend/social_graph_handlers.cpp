/*
 * Answers a player's friend-list and leaderboard requests, taking the acting player from
 * request.callerId and the rest from the body. The friend list merges two sources, stored entries
 * and accounts matched through the social provider, while adding and removing touch the stored
 * entries alone. The two leaderboard requests differ in their storage query and share the step
 * that turns rows into JSON.
 */
#include "server/backend/social_graph_handlers.h"

#include <algorithm>

#include "server/backend/request_fields.h"
#include "server/storage/storage.h"

namespace server {

namespace json = boost::json;

namespace {

using protocol::ErrorCode;

// A player as other players see them: the id, and the display name once one is set.
json::object playerEntry(const std::string& id, const std::string& displayName) {
  json::object entry{{"playerId", id}};
  if (!displayName.empty()) entry["displayName"] = displayName;
  return entry;
}

BackendReply leaderboardReply(const std::vector<LeaderboardEntry>& entries) {
  json::array rows;
  for (const LeaderboardEntry& entry : entries) {
    json::object row = playerEntry(entry.id, entry.displayName);
    row["position"] = entry.position;
    row["statValue"] = entry.value;
    rows.push_back(std::move(row));
  }
  return replyOk({{"leaderboard", std::move(rows)}});
}

// The accounts linked to the social friends of the caller's own linked social account; none for
// a token of another social user or one the provider refuses.
std::vector<StoredAccount> socialFriendAccounts(BackendContext& context, const BackendRequest& request) {
  const std::string token(textField(request.body, "accessToken"));
  // No token or no provider gives an empty list rather than an error, so the stored friends are
  // still returned.
  if (token.empty() || !context.social) return {};
  const auto own = context.storage.findAccount(request.callerId);
  std::string why;
  const auto user = context.social->userIdForToken(token, &why);
  // Without the last comparison, a token of another social user would bring that user's friends
  // into the caller's list.
  if (!own || own->socialId.empty() || !user || *user != own->socialId) return {};
  const auto friendIds = context.social->friendsOf(token, &why);
  std::vector<StoredAccount> accounts;
  // A friends list the provider cannot give counts as empty. value_or returns a temporary vector,
  // which the range-for keeps alive for the whole loop.
  for (const std::string& socialId : friendIds.value_or(std::vector<std::string>{})) {
    auto account = context.storage.findAccountBy(AccountIdentity::SocialId, socialId);
    // Social friends without an account here are left out, and so is the caller.
    if (account && account->id != request.callerId) accounts.push_back(std::move(*account));
  }
  return accounts;
}

}  // namespace

BackendReply getFriendsList(BackendContext& context, const BackendRequest& request) {
  json::array friends;
  // Ids already in the reply, so that a friend found in both sources appears once, at the stored
  // place: stored A, B and social B, C give A, B, C.
  std::vector<std::string> listed;
  for (const FriendEntry& entry : context.storage.listFriends(request.callerId)) {
    friends.push_back(playerEntry(entry.id, entry.displayName));
    listed.push_back(entry.id);
  }
  for (const StoredAccount& account : socialFriendAccounts(context, request)) {
    if (std::find(listed.begin(), listed.end(), account.id) != listed.end()) continue;
    friends.push_back(playerEntry(account.id, account.displayName));
    listed.push_back(account.id);
  }
  return replyOk({{"friends", std::move(friends)}});
}

// Friendship is one-directional: only the caller's list gains the entry.
BackendReply addFriend(BackendContext& context, const BackendRequest& request) {
  const std::string friendId(textField(request.body, "friendPlayerId"));
  if (friendId == request.callerId) {
    return replyError(ErrorCode::BadBody, "a player cannot be their own friend");
  }
  // A false from storage below is reported as an existing friendship, so an unknown id has to be
  // ruled out first.
  if (!context.storage.findAccount(friendId)) return replyUnknownPlayer(friendId);
  if (!context.storage.addFriend(request.callerId, friendId)) {
    return replyError(ErrorCode::AlreadyFriends, "this player is already on the friends list");
  }
  return replyOk();
}

BackendReply removeFriend(BackendContext& context, const BackendRequest& request) {
  if (!context.storage.removeFriend(request.callerId, textField(request.body, "friendPlayerId"))) {
    return replyError(ErrorCode::NotFriends, "this player is not on the friends list");
  }
  return replyOk();
}

BackendReply getLeaderboard(BackendContext& context, const BackendRequest& request) {
  return leaderboardReply(context.storage.leaderboardTop(textField(request.body, "statisticName"),
                                                         integerField(request.body, "startPosition", 0),
                                                         integerField(request.body, "maxResultsCount", 1)));
}

BackendReply getLeaderboardAroundPlayer(BackendContext& context, const BackendRequest& request) {
  const std::string target = requestedPlayer(request);
  // Checked before the query, so that an unknown target gets an error instead of leaderboard rows.
  if (!context.storage.findAccount(target)) return replyUnknownPlayer(target);
  return leaderboardReply(context.storage.leaderboardAround(
      textField(request.body, "statisticName"), target, integerField(request.body, "maxResultsCount", 1)));
}

}  // namespace server
