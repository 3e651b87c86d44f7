#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "services/backend_service.h"

namespace engine {
class Device;
}

namespace services {

// An in-memory backend for tests of the game's flows: accounts with user data, display names and
// friends, custom-id sign-in and room-service tokens. Answers go through the post function, so
// they arrive on a later frame as a real service's would. Operations it does not keep (e-mail,
// social, leaderboards, statistics) answer "UNAVAILABLE". Reads need no sign-in; writes do.
class FakeBackend : public BackendService {
 public:
  using Post = std::function<void(std::function<void()>)>;

  explicit FakeBackend(Post post);
  // Answers on the device's next frame.
  explicit FakeBackend(engine::Device& device);

  // Set-up and inspection for tests
  // Creates or replaces an account's user data.
  void setUserData(const std::string& playerId, UserData data);
  // An account's user data (empty when unknown).
  const UserData& userData(const std::string& playerId) const;
  bool hasAccount(const std::string& playerId) const { return accounts_.contains(playerId); }
  // Makes every later call of the operation (e.g. "getUserData") fail with this error, until cleared.
  void setFailure(const std::string& operation, ServiceError error);
  void clearFailure(const std::string& operation);
  // The operations called so far, in order.
  const std::vector<std::string>& calls() const { return calls_; }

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

  // Time: answers serverUnixTime.
  void getServerTime(ResultCallback<std::int64_t> ok, ErrorCallback err) override;
  std::int64_t serverUnixTime = 1767225600;  // 2026-01-01 00:00 UTC

 private:
  struct Account {
    UserData data;
    std::string displayName;
    std::vector<std::string> friends;
  };

  // The failure set for the operation, or the missing session; nothing when the call may proceed.
  const ServiceError* refusal(const std::string& operation, bool needsSession);
  void fail(ServiceError error, ErrorCallback err);
  void done(DoneCallback ok);
  template <class T>
  void answer(ResultCallback<T> ok, T value) {
    post_([ok = std::move(ok), value = std::move(value)] {
      if (ok) ok(value);
    });
  }
  void unavailable(const std::string& operation, ErrorCallback err);

  Post post_;
  std::map<std::string, Account> accounts_;
  std::map<std::string, std::string> customIds_;  // custom id -> player id
  std::map<std::string, ServiceError> failures_;
  std::vector<std::string> calls_;
  std::string playerId_;
  ServiceError notSignedIn_ = serviceError(protocol::ErrorCode::NotSignedIn, "sign in first");
  int nextAccount_ = 1;
};

}  // namespace services
