/*
 * Turns each backend operation into a request on one shared channel, and its reply into a typed
 * answer or an error. The public methods build the JSON body and pass it to call with a reader
 * from backend_codec, or to callDone when success alone matters. The sign-in methods go through
 * signIn, which stores the player id and the session ticket that later calls send. Either callback
 * may be null, in which case that result is dropped.
 */
#include "services/backend_client.h"

#include <boost/json/array.hpp>

#include "engine/device.h"
#include "engine/log.h"
#include "services/backend_codec.h"

namespace services {
namespace json = boost::json;
using protocol::BackendOp;

namespace {

// Reported when the backend says ok but the reader refuses the body; an error reply goes through
// serviceError instead.
const ServiceError kUnreadable{errc::BadReply, "the backend's answer could not be read"};

}  // namespace

// The backend's replies are checked field by field as they are read (backend_codec).
BackendClient::BackendClient(engine::Device& device, Transport& transport)
    : device_(device), channel_(device, transport, protocol::Service::Backend, {}) {}

// ---- sign-in

void BackendClient::loginWithCustomId(const std::string& customId, ResultCallback<SignInResult> ok,
                                      ErrorCallback err) {
  // Registered before the request is made, so the log already knows the id as a secret when the
  // body carrying it reaches the channel.
  device_.log().registerSecret(customId);
  signIn(BackendOp::LoginWithCustomID, {{"customId", customId}}, std::move(ok), std::move(err));
}

void BackendClient::registerWithEmail(const std::string& email, const std::string& password,
                                      ResultCallback<SignInResult> ok, ErrorCallback err) {
  device_.log().registerSecret(password);
  signIn(BackendOp::RegisterWithEmail, {{"email", email}, {"password", password}}, std::move(ok),
         std::move(err));
}

void BackendClient::loginWithEmail(const std::string& email, const std::string& password,
                                   ResultCallback<SignInResult> ok, ErrorCallback err) {
  device_.log().registerSecret(password);
  signIn(BackendOp::LoginWithEmail, {{"email", email}, {"password", password}}, std::move(ok),
         std::move(err));
}

void BackendClient::sendAccountRecoveryEmail(const std::string& email, DoneCallback ok, ErrorCallback err) {
  // Goes through callDone, not signIn: asking for the mail leaves playerId_ and session_ as they
  // were.
  callDone(BackendOp::SendAccountRecoveryEmail, {{"email", email}}, std::move(ok), std::move(err));
}

void BackendClient::loginWithSocialToken(const std::string& accessToken, ResultCallback<SignInResult> ok,
                                         ErrorCallback err) {
  device_.log().registerSecret(accessToken);
  signIn(BackendOp::LoginWithSocialToken, {{"accessToken", accessToken}}, std::move(ok), std::move(err));
}

void BackendClient::linkSocialAccount(const std::string& accessToken, bool forceLink, DoneCallback ok,
                                      ErrorCallback err) {
  device_.log().registerSecret(accessToken);
  // Linking sends the session already held and does not replace it, unlike loginWithSocialToken.
  callDone(BackendOp::LinkSocialAccount, {{"accessToken", accessToken}, {"forceLink", forceLink}},
           std::move(ok), std::move(err));
}

// A sign-in replaces the session of any earlier one once it succeeds.
void BackendClient::signIn(BackendOp op, json::object body, ResultCallback<SignInResult> ok,
                           ErrorCallback err) {
  // The old id and ticket stay in place until a reply has been read successfully, so a failed
  // sign-in leaves both unchanged.
  call<backend_codec::SignIn>(
      op, std::move(body), backend_codec::readSignIn,
      [this, ok = std::move(ok)](const backend_codec::SignIn& s) {
        // The ticket is registered before it is stored, and both fields are set before ok runs, so
        // a call made from inside ok already carries the new session.
        device_.log().registerSecret(s.sessionTicket);
        playerId_ = s.result.playerId;
        session_ = s.sessionTicket;
        if (ok) ok(s.result);
      },
      std::move(err));
}

// ---- player data

void BackendClient::getUserData(const std::string& accountId, ResultCallback<UserData> ok,
                                ErrorCallback err) {
  // The accountId is sent as given; playerId_ is not filled in for an empty one.
  call<UserData>(BackendOp::GetUserData, {{"playerId", accountId}}, backend_codec::readUserData,
                 std::move(ok), std::move(err));
}

void BackendClient::updateUserData(const UserData& data, DoneCallback ok, ErrorCallback err) {
  // The pairs are nested under "data", so a key chosen by the caller cannot collide with a field
  // of the request itself. Empty data still sends an empty object.
  json::object values;
  for (const auto& [key, value] : data) values[key] = value;
  callDone(BackendOp::UpdateUserData, {{"data", std::move(values)}}, std::move(ok), std::move(err));
}

void BackendClient::updateDisplayName(const std::string& displayName, ResultCallback<std::string> ok,
                                      ErrorCallback err) {
  call<std::string>(BackendOp::UpdateDisplayName, {{"displayName", displayName}},
                    backend_codec::readDisplayName, std::move(ok), std::move(err));
}

// ---- friends

void BackendClient::getFriendsList(ResultCallback<std::vector<FriendEntry>> ok, ErrorCallback err) {
  call<std::vector<FriendEntry>>(BackendOp::GetFriendsList, {}, backend_codec::readFriends, std::move(ok),
                                 std::move(err));
}

void BackendClient::getFriendsListWithSocial(const std::string& socialAccessToken,
                                             ResultCallback<std::vector<FriendEntry>> ok, ErrorCallback err) {
  // Without a social token the accessToken field is left out entirely rather than sent as an empty
  // text.
  if (socialAccessToken.empty()) return getFriendsList(std::move(ok), std::move(err));
  call<std::vector<FriendEntry>>(BackendOp::GetFriendsList, {{"accessToken", socialAccessToken}},
                                 backend_codec::readFriends, std::move(ok), std::move(err));
}

void BackendClient::addFriend(const std::string& friendPlayerId, DoneCallback ok, ErrorCallback err) {
  callDone(BackendOp::AddFriend, {{"friendPlayerId", friendPlayerId}}, std::move(ok), std::move(err));
}

void BackendClient::removeFriend(const std::string& friendPlayerId, DoneCallback ok, ErrorCallback err) {
  callDone(BackendOp::RemoveFriend, {{"friendPlayerId", friendPlayerId}}, std::move(ok), std::move(err));
}

// ---- leaderboards and statistics

void BackendClient::getLeaderboard(const std::string& statisticName, int maxResultsCount,
                                   ResultCallback<std::vector<LeaderboardEntry>> ok, ErrorCallback err) {
  call<std::vector<LeaderboardEntry>>(
      BackendOp::GetLeaderboard, {{"statisticName", statisticName}, {"maxResultsCount", maxResultsCount}},
      backend_codec::readLeaderboard, std::move(ok), std::move(err));
}

void BackendClient::getLeaderboardAroundPlayer(const std::string& statisticName, int maxResultsCount,
                                               ResultCallback<std::vector<LeaderboardEntry>> ok,
                                               ErrorCallback err) {
  // Shares readLeaderboard with getLeaderboard, so both replies must have the same shape: rows
  // under "leaderboard".
  call<std::vector<LeaderboardEntry>>(
      BackendOp::GetLeaderboardAroundPlayer,
      {{"statisticName", statisticName}, {"maxResultsCount", maxResultsCount}},
      backend_codec::readLeaderboard, std::move(ok), std::move(err));
}

void BackendClient::updatePlayerStatistics(const std::vector<StatisticUpdate>& statistics, DoneCallback ok,
                                           ErrorCallback err) {
  // Entries keep the caller's order and repeated names are not merged: "wins" 3 followed by "wins"
  // 5 gives two elements.
  json::array list;
  for (const StatisticUpdate& s : statistics) {
    list.push_back(json::object{{"statisticName", s.statisticName}, {"value", s.value}});
  }
  callDone(BackendOp::UpdatePlayerStatistics, {{"statistics", std::move(list)}}, std::move(ok),
           std::move(err));
}

// ---- tokens

void BackendClient::getRoomServiceToken(const std::string& applicationId, ResultCallback<RoomServiceToken> ok,
                                        ErrorCallback err) {
  call<RoomServiceToken>(
      BackendOp::GetRoomServiceToken, {{"applicationId", applicationId}}, backend_codec::readToken,
      [this, ok = std::move(ok)](const RoomServiceToken& t) {
        // Done ahead of ok, so the token is already registered if the callback logs it. Unlike the
        // session ticket, it is not kept in this client.
        device_.log().registerSecret(t.token);
        if (ok) ok(t);
      },
      std::move(err));
}

// ---- time

void BackendClient::getServerTime(ResultCallback<std::int64_t> ok, ErrorCallback err) {
  call<std::int64_t>(BackendOp::GetServerTime, {}, backend_codec::readServerTime, std::move(ok), std::move(err));
}

// ---- calls

template <class T>
void BackendClient::call(BackendOp op, json::object body,
                         std::function<std::optional<T>(const json::object&)> read, ResultCallback<T> ok,
                         ErrorCallback err) {
  channel_.open();
  // The handler owns read, ok and err and does not capture this itself, but the ok passed in by
  // signIn and getRoomServiceToken does. session_ is passed as it stands now, and is empty before
  // the first sign-in.
  channel_.request(
      protocol::operation(op), std::move(body),
      [read = std::move(read), ok = std::move(ok), err = std::move(err)](const protocol::Reply& r) {
        // An error reply is settled before read is tried, so its body is not mistaken for an
        // answer.
        if (!r.ok) {
          if (err) err(serviceError(r));
          return;
        }
        std::optional<T> answer = read(r.body);
        if (!answer) {
          if (err) err(kUnreadable);
          return;
        }
        // The answer is local to this handler; a callback that needs it later must copy it.
        if (ok) ok(*answer);
      },
      session_);
}

void BackendClient::callDone(BackendOp op, json::object body, DoneCallback ok, ErrorCallback err) {
  // The reader ignores the body and yields true, so an ok reply counts as success whatever it
  // contains, and kUnreadable cannot arise here.
  call<bool>(
      op, std::move(body), [](const json::object&) { return std::optional<bool>(true); },
      [ok = std::move(ok)](const bool&) {
        if (ok) ok();
      },
      std::move(err));
}

}  // namespace services
