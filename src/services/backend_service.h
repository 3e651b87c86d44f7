#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/backend_types.h"
#include "services/service_error.h"

namespace services {

// The account backend: sign-in, player data, display name, friends, leaderboards and statistics,
// and the token for the room and chat services. A successful sign-in opens the session every later
// call runs in; calls that need one fail with "NOT_SIGNED_IN" before it.
class BackendService {
 public:
  virtual ~BackendService() = default;

  // Sign-in
  // Signs in with a custom id (the guest identifier), creating the account when missing.
  virtual void loginWithCustomId(const std::string& customId, ResultCallback<SignInResult> ok,
                                 ErrorCallback err) = 0;
  // Registers an e-mail account (no user name) and signs it in.
  virtual void registerWithEmail(const std::string& email, const std::string& password,
                                 ResultCallback<SignInResult> ok, ErrorCallback err) = 0;
  virtual void loginWithEmail(const std::string& email, const std::string& password,
                              ResultCallback<SignInResult> ok, ErrorCallback err) = 0;
  // Mails an account-recovery link; an unknown address is an error.
  virtual void sendAccountRecoveryEmail(const std::string& email, DoneCallback ok, ErrorCallback err) = 0;
  // Signs in with the social network's access token, creating the account when missing.
  virtual void loginWithSocialToken(const std::string& accessToken, ResultCallback<SignInResult> ok,
                                    ErrorCallback err) = 0;
  // Links the social account of the token to the signed-in account; forceLink moves an existing link.
  virtual void linkSocialAccount(const std::string& accessToken, bool forceLink, DoneCallback ok,
                                 ErrorCallback err) = 0;
  // The signed-in account's id; empty before sign-in.
  virtual const std::string& playerId() const = 0;

  // Player data
  // Reads every user-data value of an account (any signed-in player may read any account).
  virtual void getUserData(const std::string& accountId, ResultCallback<UserData> ok, ErrorCallback err) = 0;
  // Writes values of the signed-in account, readable by every player.
  virtual void updateUserData(const UserData& data, DoneCallback ok, ErrorCallback err) = 0;
  // Sets the signed-in account's display name; the answer is the name as stored.
  virtual void updateDisplayName(const std::string& displayName, ResultCallback<std::string> ok,
                                 ErrorCallback err) = 0;

  // Friends (one-directional: adding puts the friend on the caller's list only)
  virtual void getFriendsList(ResultCallback<std::vector<FriendEntry>> ok, ErrorCallback err) = 0;
  // The friend list, with the accounts of the player's social-network friends when
  // `socialAccessToken` belongs to his linked social account. A backend without social
  // friends answers the plain list.
  virtual void getFriendsListWithSocial(const std::string& /*socialAccessToken*/,
                                        ResultCallback<std::vector<FriendEntry>> ok, ErrorCallback err) {
    getFriendsList(std::move(ok), std::move(err));
  }
  virtual void addFriend(const std::string& friendPlayerId, DoneCallback ok, ErrorCallback err) = 0;
  virtual void removeFriend(const std::string& friendPlayerId, DoneCallback ok, ErrorCallback err) = 0;

  // Leaderboards and statistics
  // The top entries of a statistic, highest first.
  virtual void getLeaderboard(const std::string& statisticName, int maxResultsCount,
                              ResultCallback<std::vector<LeaderboardEntry>> ok, ErrorCallback err) = 0;
  // The entries around the signed-in player; empty when the player has no value.
  virtual void getLeaderboardAroundPlayer(const std::string& statisticName, int maxResultsCount,
                                          ResultCallback<std::vector<LeaderboardEntry>> ok,
                                          ErrorCallback err) = 0;
  virtual void updatePlayerStatistics(const std::vector<StatisticUpdate>& statistics, DoneCallback ok,
                                      ErrorCallback err) = 0;

  // Room and chat services
  // A token for the room service's application id, for the signed-in account.
  virtual void getRoomServiceToken(const std::string& applicationId, ResultCallback<RoomServiceToken> ok,
                                   ErrorCallback err) = 0;

  // Time
  // The server's clock in Unix seconds; needs no session.
  virtual void getServerTime(ResultCallback<std::int64_t> ok, ErrorCallback err) = 0;
};

}  // namespace services
