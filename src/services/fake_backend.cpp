/*
 * Answers backend calls from maps held in memory. A call first goes through refusal, which logs it
 * and may pick an error; otherwise it works on the maps at once, and its callback is handed to
 * post_ by answer, done or fail. State therefore changes in call order, before the caller hears of
 * it. Sign-in sets playerId_, and calls that need a session work on that account. Operations with
 * no data behind them go to unavailable, which logs them and posts an error.
 */
#include "services/fake_backend.h"

#include <algorithm>
#include <cstdio>

#include "engine/device.h"

namespace services {

// Whoever supplies post decides when callbacks run: a test can queue the functions and run them by
// hand.
FakeBackend::FakeBackend(Post post) : post_(std::move(post)) {}

// The device is held by reference, so it must outlive the last call made on this backend.
FakeBackend::FakeBackend(engine::Device& device)
    : FakeBackend([&device](std::function<void()> fn) { device.post(std::move(fn)); }) {}

void FakeBackend::setUserData(const std::string& playerId, UserData data) {
  accounts_[playerId].data = std::move(data);
}

const UserData& FakeBackend::userData(const std::string& playerId) const {
  // One shared empty value lets the method return a reference without inserting the unknown id,
  // which would make hasAccount true for it.
  static const UserData kNone;
  auto it = accounts_.find(playerId);
  return it == accounts_.end() ? kNone : it->second.data;
}

void FakeBackend::setFailure(const std::string& operation, ServiceError error) {
  failures_[operation] = std::move(error);
}

void FakeBackend::clearFailure(const std::string& operation) { failures_.erase(operation); }

// ---- sign-in

void FakeBackend::loginWithCustomId(const std::string& customId, ResultCallback<SignInResult> ok,
                                    ErrorCallback err) {
  if (const ServiceError* e = refusal("loginWithCustomId", false)) return fail(*e, std::move(err));
  SignInResult result;
  auto known = customIds_.find(customId);
  if (known == customIds_.end()) {
    // Sixteen hex digits and the terminating null fill the 17 bytes: the first account is
    // "0000000000000001", the tenth "000000000000000a".
    char id[17];
    std::snprintf(id, sizeof id, "%016x", static_cast<unsigned>(nextAccount_++));
    known = customIds_.emplace(customId, id).first;
    // Indexing creates the account if the id is new and keeps data already stored under it by
    // setUserData.
    accounts_[id];
    result.newlyCreated = true;
  }
  result.playerId = known->second;
  // The session starts here, not when the answer arrives, so an updateUserData issued right after
  // this call finds it.
  playerId_ = known->second;
  answer(std::move(ok), std::move(result));
}

void FakeBackend::registerWithEmail(const std::string&, const std::string&, ResultCallback<SignInResult>,
                                    ErrorCallback err) {
  unavailable("registerWithEmail", std::move(err));
}

void FakeBackend::loginWithEmail(const std::string&, const std::string&, ResultCallback<SignInResult>,
                                 ErrorCallback err) {
  unavailable("loginWithEmail", std::move(err));
}

void FakeBackend::sendAccountRecoveryEmail(const std::string&, DoneCallback, ErrorCallback err) {
  unavailable("sendAccountRecoveryEmail", std::move(err));
}

void FakeBackend::loginWithSocialToken(const std::string&, ResultCallback<SignInResult>, ErrorCallback err) {
  unavailable("loginWithSocialToken", std::move(err));
}

void FakeBackend::linkSocialAccount(const std::string&, bool, DoneCallback, ErrorCallback err) {
  unavailable("linkSocialAccount", std::move(err));
}

// ---- player data

// The answer is a copy taken now: a write made before the answer arrives is not in it.
void FakeBackend::getUserData(const std::string& accountId, ResultCallback<UserData> ok, ErrorCallback err) {
  if (const ServiceError* e = refusal("getUserData", false)) return fail(*e, std::move(err));
  auto it = accounts_.find(accountId);
  if (it == accounts_.end()) return fail({"ACCOUNT_NOT_FOUND", "no account with that id"}, std::move(err));
  answer(std::move(ok), it->second.data);
}

void FakeBackend::updateUserData(const UserData& data, DoneCallback ok, ErrorCallback err) {
  if (const ServiceError* e = refusal("updateUserData", true)) return fail(*e, std::move(err));
  // Merges key by key, unlike setUserData, which replaces everything: {a:1, b:2} updated with
  // {b:3} becomes {a:1, b:3}.
  for (const auto& [key, value] : data) accounts_[playerId_].data[key] = value;
  done(std::move(ok));
}

void FakeBackend::updateDisplayName(const std::string& displayName, ResultCallback<std::string> ok,
                                    ErrorCallback err) {
  if (const ServiceError* e = refusal("updateDisplayName", true)) return fail(*e, std::move(err));
  accounts_[playerId_].displayName = displayName;
  answer(std::move(ok), displayName);
}

// ---- friends

void FakeBackend::getFriendsList(ResultCallback<std::vector<FriendEntry>> ok, ErrorCallback err) {
  if (const ServiceError* e = refusal("getFriendsList", true)) return fail(*e, std::move(err));
  std::vector<FriendEntry> friends;
  // Display names are looked up on each call, so a friend's rename shows in the next list.
  for (const std::string& id : accounts_[playerId_].friends)
    friends.push_back({id, accounts_[id].displayName});
  answer(std::move(ok), std::move(friends));
}

void FakeBackend::addFriend(const std::string& friendPlayerId, DoneCallback ok, ErrorCallback err) {
  if (const ServiceError* e = refusal("addFriend", true)) return fail(*e, std::move(err));
  // Checked before the id is stored, because getFriendsList indexes accounts_ by it and would
  // otherwise create an empty account.
  if (!accounts_.contains(friendPlayerId))
    return fail({"ACCOUNT_NOT_FOUND", "no account with that id"}, std::move(err));
  auto& friends = accounts_[playerId_].friends;
  if (std::find(friends.begin(), friends.end(), friendPlayerId) != friends.end()) {
    return fail({"ALREADY_FRIENDS", "already on the friend list"}, std::move(err));
  }
  // The friendship is one-sided: the other account's list is left alone.
  friends.push_back(friendPlayerId);
  done(std::move(ok));
}

void FakeBackend::removeFriend(const std::string& friendPlayerId, DoneCallback ok, ErrorCallback err) {
  if (const ServiceError* e = refusal("removeFriend", true)) return fail(*e, std::move(err));
  auto& friends = accounts_[playerId_].friends;
  // std::erase returns how many entries it removed, so zero means the id was not on the list.
  if (std::erase(friends, friendPlayerId) == 0)
    return fail({"NOT_FRIENDS", "not on the friend list"}, std::move(err));
  done(std::move(ok));
}

// ---- leaderboards and statistics

void FakeBackend::getLeaderboard(const std::string&, int, ResultCallback<std::vector<LeaderboardEntry>>,
                                 ErrorCallback err) {
  unavailable("getLeaderboard", std::move(err));
}

void FakeBackend::getLeaderboardAroundPlayer(const std::string&, int,
                                             ResultCallback<std::vector<LeaderboardEntry>>,
                                             ErrorCallback err) {
  unavailable("getLeaderboardAroundPlayer", std::move(err));
}

void FakeBackend::updatePlayerStatistics(const std::vector<StatisticUpdate>&, DoneCallback,
                                         ErrorCallback err) {
  unavailable("updatePlayerStatistics", std::move(err));
}

// ---- tokens

void FakeBackend::getRoomServiceToken(const std::string&, ResultCallback<RoomServiceToken> ok,
                                      ErrorCallback err) {
  if (const ServiceError* e = refusal("getRoomServiceToken", true)) return fail(*e, std::move(err));
  // The token is derived from the signed-in id, so a test can predict it: player
  // "0000000000000001" gets "token-0000000000000001".
  answer(std::move(ok), RoomServiceToken{playerId_, "token-" + playerId_, 0});
}

void FakeBackend::getServerTime(ResultCallback<std::int64_t> ok, ErrorCallback err) {
  if (const ServiceError* e = refusal("getServerTime", false)) return fail(*e, std::move(err));
  answer(std::move(ok), serverUnixTime);
}

// ---- helpers

const ServiceError* FakeBackend::refusal(const std::string& operation, bool needsSession) {
  // Logged before the checks, so calls() lists refused calls too.
  calls_.push_back(operation);
  auto it = failures_.find(operation);
  // A failure that was set wins over a missing session. The pointer leads into failures_ and is
  // valid until that entry is erased; callers pass *e to fail, which takes its own copy.
  if (it != failures_.end()) return &it->second;
  if (needsSession && playerId_.empty()) return &notSignedIn_;
  return nullptr;
}

void FakeBackend::fail(ServiceError error, ErrorCallback err) {
  // The posted function owns both the callback and the error, so it still works if the failure is
  // cleared or the backend destroyed before it runs.
  post_([err = std::move(err), error = std::move(error)] {
    if (err) err(error);
  });
}

void FakeBackend::done(DoneCallback ok) {
  post_([ok = std::move(ok)] {
    if (ok) ok();
  });
}

void FakeBackend::unavailable(const std::string& operation, ErrorCallback err) {
  // These operations do not pass through refusal, so the call is logged here.
  calls_.push_back(operation);
  fail({errc::Unavailable, operation + " is not kept by the fake backend"}, std::move(err));
}

}  // namespace services
