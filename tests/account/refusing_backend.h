/*
 * Wraps another backend so that a test can make chosen operations fail and later work again. Every
 * operation but the playerId lookup first passes through gate, which counts it and looks its name
 * up in the refused set. An operation let through reaches the real backend with its arguments and
 * callbacks unchanged, so the real one answers the caller directly. A refused operation does not
 * reach the real backend, and its error callback is posted to the device. To take effect, the
 * wrapper has to be set as the backend in the device's service hub.
 */
#pragma once

// A backend that passes every call on to the real one, except the operations
// a test tells it to refuse for now; it counts the calls of each operation.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/device.h"
#include "services/backend_service.h"

namespace account::test {

class RefusingBackend : public services::BackendService {
 public:
  // Both references are kept, so the device and the real backend must outlive this object.
  RefusingBackend(engine::Device& device, services::BackendService& real) : device_(device), real_(real) {}

  // Holds operation names spelled exactly like the methods, such as "updateUserData"; a misspelt
  // name refuses nothing. The set is read at each call, so a test can add or clear names while the
  // game is running.
  std::set<std::string> refused;
  // Refused calls are counted too, so re-sent attempts show up here. Reading an operation that was
  // not called adds an entry of zero, which lets a test compare it with 0 directly.
  std::map<std::string, int> calls;

  void loginWithCustomId(const std::string& id, services::ResultCallback<services::SignInResult> ok,
                         services::ErrorCallback err) override {
    // The string must match the method name, since it is the key for both the refusal and the
    // count.
    if (gate("loginWithCustomId", err)) real_.loginWithCustomId(id, ok, err);
  }
  void registerWithEmail(const std::string& email, const std::string& password,
                         services::ResultCallback<services::SignInResult> ok, services::ErrorCallback err) override {
    if (gate("registerWithEmail", err)) real_.registerWithEmail(email, password, ok, err);
  }
  void loginWithEmail(const std::string& email, const std::string& password,
                      services::ResultCallback<services::SignInResult> ok, services::ErrorCallback err) override {
    if (gate("loginWithEmail", err)) real_.loginWithEmail(email, password, ok, err);
  }
  void sendAccountRecoveryEmail(const std::string& email, services::DoneCallback ok,
                                services::ErrorCallback err) override {
    if (gate("sendAccountRecoveryEmail", err)) real_.sendAccountRecoveryEmail(email, ok, err);
  }
  void loginWithSocialToken(const std::string& token, services::ResultCallback<services::SignInResult> ok,
                            services::ErrorCallback err) override {
    if (gate("loginWithSocialToken", err)) real_.loginWithSocialToken(token, ok, err);
  }
  void linkSocialAccount(const std::string& token, bool force, services::DoneCallback ok,
                         services::ErrorCallback err) override {
    if (gate("linkSocialAccount", err)) real_.linkSocialAccount(token, force, ok, err);
  }
  // Neither counted nor refused: it returns a reference at once and has no error callback to
  // answer through.
  const std::string& playerId() const override { return real_.playerId(); }
  void getUserData(const std::string& id, services::ResultCallback<services::UserData> ok,
                   services::ErrorCallback err) override {
    if (gate("getUserData", err)) real_.getUserData(id, ok, err);
  }
  void updateUserData(const services::UserData& data, services::DoneCallback ok, services::ErrorCallback err) override {
    if (gate("updateUserData", err)) real_.updateUserData(data, ok, err);
  }
  void updateDisplayName(const std::string& name, services::ResultCallback<std::string> ok,
                         services::ErrorCallback err) override {
    if (gate("updateDisplayName", err)) real_.updateDisplayName(name, ok, err);
  }
  void getFriendsList(services::ResultCallback<std::vector<services::FriendEntry>> ok,
                      services::ErrorCallback err) override {
    if (gate("getFriendsList", err)) real_.getFriendsList(ok, err);
  }
  void addFriend(const std::string& id, services::DoneCallback ok, services::ErrorCallback err) override {
    if (gate("addFriend", err)) real_.addFriend(id, ok, err);
  }
  void removeFriend(const std::string& id, services::DoneCallback ok, services::ErrorCallback err) override {
    if (gate("removeFriend", err)) real_.removeFriend(id, ok, err);
  }
  void getLeaderboard(const std::string& stat, int max,
                      services::ResultCallback<std::vector<services::LeaderboardEntry>> ok,
                      services::ErrorCallback err) override {
    if (gate("getLeaderboard", err)) real_.getLeaderboard(stat, max, ok, err);
  }
  void getLeaderboardAroundPlayer(const std::string& stat, int max,
                                  services::ResultCallback<std::vector<services::LeaderboardEntry>> ok,
                                  services::ErrorCallback err) override {
    if (gate("getLeaderboardAroundPlayer", err)) real_.getLeaderboardAroundPlayer(stat, max, ok, err);
  }
  void updatePlayerStatistics(const std::vector<services::StatisticUpdate>& stats, services::DoneCallback ok,
                              services::ErrorCallback err) override {
    if (gate("updatePlayerStatistics", err)) real_.updatePlayerStatistics(stats, ok, err);
  }
  void getRoomServiceToken(const std::string& appId, services::ResultCallback<services::RoomServiceToken> ok,
                           services::ErrorCallback err) override {
    if (gate("getRoomServiceToken", err)) real_.getRoomServiceToken(appId, ok, err);
  }
  void getServerTime(services::ResultCallback<std::int64_t> ok, services::ErrorCallback err) override {
    if (gate("getServerTime", err)) real_.getServerTime(ok, err);
  }

 private:
  // Counts the call; a refused one is answered on the next frame.
  bool gate(const std::string& op, const services::ErrorCallback& err) {
    // Counting comes before the refusal check, otherwise refused attempts would be missing from
    // calls.
    ++calls[op];
    if (!refused.contains(op)) return true;
    // Posting keeps the refusal asynchronous, so the caller's error handler does not run inside
    // the call that it is still making. The callback is captured by copy because the caller's own
    // may be gone by then.
    device_.post([err] {
      // Callers may pass an empty error callback, and calling an empty std::function would throw.
      if (err) err({"REFUSED", "refused by the test"});
    });
    return false;
  }

  engine::Device& device_;
  services::BackendService& real_;
};

}  // namespace account::test
