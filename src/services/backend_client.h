#pragma once

#include <functional>
#include <string>
#include <vector>

#include "services/backend_service.h"
#include "services/request_channel.h"
#include "services/transport.h"

namespace engine {
class Device;
}

namespace services {

// The account backend over a transport (/backend: one reply per request). A sign-in keeps its
// session ticket here, registered with the log as a secret, and sends it with every later call.
// Must not be destroyed from inside its own callbacks.
class BackendClient : public BackendService {
 public:
  BackendClient(engine::Device& device, Transport& transport);

  // Sign-in
  void loginWithCustomId(const std::string& customId, ResultCallback<SignInResult> ok,
                         ErrorCallback err) override;
  void registerWithEmail(const std::string& email, const std::string& password,
                         ResultCallback<SignInResult> ok, ErrorCallback err) override;
  void loginWithEmail(const std::string& email, const std::string& password, ResultCallback<SignInResult> ok,
                      ErrorCallback err) override;
  void sendAccountRecoveryEmail(const std::string& email, DoneCallback ok, ErrorCallback err) override;
  void loginWithSocialToken(const std::string& accessToken, ResultCallback<SignInResult> ok,
                            ErrorCallback err) override;
  void linkSocialAccount(const std::string& accessToken, bool forceLink, DoneCallback ok,
                         ErrorCallback err) override;
  const std::string& playerId() const override { return playerId_; }

  // Player data
  void getUserData(const std::string& accountId, ResultCallback<UserData> ok, ErrorCallback err) override;
  void updateUserData(const UserData& data, DoneCallback ok, ErrorCallback err) override;
  void updateDisplayName(const std::string& displayName, ResultCallback<std::string> ok,
                         ErrorCallback err) override;

  // Friends
  void getFriendsList(ResultCallback<std::vector<FriendEntry>> ok, ErrorCallback err) override;
  void getFriendsListWithSocial(const std::string& socialAccessToken, ResultCallback<std::vector<FriendEntry>> ok,
                                ErrorCallback err) override;
  void addFriend(const std::string& friendPlayerId, DoneCallback ok, ErrorCallback err) override;
  void removeFriend(const std::string& friendPlayerId, DoneCallback ok, ErrorCallback err) override;

  // Leaderboards and statistics
  void getLeaderboard(const std::string& statisticName, int maxResultsCount,
                      ResultCallback<std::vector<LeaderboardEntry>> ok, ErrorCallback err) override;
  void getLeaderboardAroundPlayer(const std::string& statisticName, int maxResultsCount,
                                  ResultCallback<std::vector<LeaderboardEntry>> ok,
                                  ErrorCallback err) override;
  void updatePlayerStatistics(const std::vector<StatisticUpdate>& statistics, DoneCallback ok,
                              ErrorCallback err) override;

  // Room and chat services
  void getRoomServiceToken(const std::string& applicationId, ResultCallback<RoomServiceToken> ok,
                           ErrorCallback err) override;

  // Time
  void getServerTime(ResultCallback<std::int64_t> ok, ErrorCallback err) override;

 private:
  // Sends op with the session; read turns the reply body into the answer or nothing (unreadable).
  template <class T>
  void call(protocol::BackendOp op, boost::json::object body,
            std::function<std::optional<T>(const boost::json::object&)> read, ResultCallback<T> ok,
            ErrorCallback err);
  void callDone(protocol::BackendOp op, boost::json::object body, DoneCallback ok, ErrorCallback err);
  void signIn(protocol::BackendOp op, boost::json::object body, ResultCallback<SignInResult> ok,
              ErrorCallback err);

  engine::Device& device_;
  RequestChannel channel_;
  std::string playerId_;
  std::string session_;
};

}  // namespace services
