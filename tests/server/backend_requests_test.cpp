/*
 * Sends good and bad requests to the backend and checks the code each one gets, from session
 * handling through body shapes to a storage that fails. Most tests go through the harness, whose
 * clock is moved by hand, so expiry is tested without waiting. Tables of rows hold the cases, and
 * one sweep builds its requests from the protocol's own list of operations. The last test builds a
 * BackendCore directly over a storage that throws on each call and captures the log to compare it
 * word for word.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>

#include "backend_test_support.h"
#include "protocol/error_code.h"
#include "protocol/operations.h"

namespace server_test {
namespace {

namespace json = boost::json;

// ---- Sessions ----

TEST(BackendRequests, SessionTicketsGateEverySignedInOperation) {
  BackendHarness harness;
  const Player ann = harness.guest("device-ann");
  struct Row {
    std::string what;
    std::string session;
    json::object body;
    std::string code;
  };
  // The ticket may come beside the request or inside its body, and both ways must work. The
  // refused rows include near misses, such as a real ticket without its first character and the
  // player's id in place of a ticket.
  const Row rows[] = {
      {"ticket as argument", ann.ticket, {}, ""},
      {"ticket in the body", "", {{"session", ann.ticket}}, ""},
      {"no ticket", "", {}, "NOT_SIGNED_IN"},
      {"ticket of the wrong type in the body", "", {{"session", 5}}, "NOT_SIGNED_IN"},
      {"made-up ticket", std::string(64, 'a'), {}, "NOT_SIGNED_IN"},
      {"cut ticket", ann.ticket.substr(1), {}, "NOT_SIGNED_IN"},
      {"the player id", ann.id, {}, "NOT_SIGNED_IN"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(harness.call("GetFriendsList", row.body, row.session).code, row.code) << row.what;
  }
}

TEST(BackendRequests, SessionTicketsLastADay) {
  BackendHarness harness;
  const Player ann = harness.guest("device-ann");
  // The ticket still works after 86,399 seconds and is refused at exactly 86,400, so the moment of
  // expiry is already outside its life.
  harness.advance(24 * 3600 - 1);
  EXPECT_TRUE(harness.call("GetUserData", {}, ann).ok);
  harness.advance(1);
  EXPECT_EQ(harness.call("GetUserData", {}, ann).code, "NOT_SIGNED_IN");
  // Signing in again with the same device gives a new ticket that works at once.
  EXPECT_TRUE(harness.call("GetUserData", {}, harness.guest("device-ann")).ok);
}

// The wheel's wait goes by this clock, so it must be the server's own and need no session.
TEST(BackendRequests, TheServerTimeIsTheServersClockWithOrWithoutASession) {
  BackendHarness harness;
  const Player ann = harness.guest("device-ann");
  // This is one day, one hour, one minute and one second, which is longer than a ticket lasts.
  // Ann's ticket has therefore expired by the time it is sent, and the operation must answer all
  // the same.
  harness.advance(90061);
  for (const std::string& session : {std::string(), ann.ticket}) {
    const Answer answer = harness.call("GetServerTime", {}, session);
    ASSERT_TRUE(answer.ok) << answer.code;
    EXPECT_EQ(answer.body.at("unixTime").as_int64(), harness.now());
  }
}

// ---- Malformed requests ----

TEST(BackendRequests, ShapesAreCheckedBeforeAnythingRuns) {
  BackendHarness harness;
  const Player ann = harness.guest("device-ann");
  struct Row {
    std::string op;
    json::object body;
    std::string code;
  };
  // Types are matched strictly: 3.0 is a floating-point value in Boost.JSON and is refused where 3
  // is accepted, the text "3" is refused too, and a null player id does not count as a missing
  // one. Operation names are case-sensitive.
  const Row rows[] = {
      {"NoSuchOperation", {}, "UNKNOWN_OP"},
      {"", {}, "UNKNOWN_OP"},
      {"getuserdata", {}, "UNKNOWN_OP"},
      {"GetLeaderboard", {{"statisticName", "coinsLeaderboard"}, {"maxResultsCount", "3"}}, "BAD_BODY"},
      {"GetLeaderboard", {{"statisticName", "coinsLeaderboard"}, {"maxResultsCount", 3.0}}, "BAD_BODY"},
      {"GetLeaderboard", {{"statisticName", "coinsLeaderboard"}}, "BAD_BODY"},
      {"GetLeaderboard", {{"statisticName", "coins\nLeaderboard"}, {"maxResultsCount", 3}}, "BAD_BODY"},
      {"GetLeaderboard",
       {{"statisticName", "coinsLeaderboard"}, {"maxResultsCount", 3}, {"startPosition", -1}},
       "BAD_BODY"},
      {"GetUserData", {{"keys", json::array{1}}}, "BAD_BODY"},
      {"GetUserData", {{"keys", "Chats"}}, "BAD_BODY"},
      {"GetUserData", {{"playerId", nullptr}}, "BAD_BODY"},
      {"LinkSocialAccount", {{"accessToken", "token-bob"}, {"forceLink", "yes"}}, "BAD_BODY"},
      {"UpdateUserData", {}, "BAD_BODY"},
      {"AddFriend", {{"friendPlayerId", json::object{}}}, "BAD_BODY"},
  };
  for (const Row& row : rows) {
    const auto reply = harness.call(row.op, row.body, ann);
    EXPECT_EQ(reply.code, row.code) << row.op << " " << json::serialize(row.body);
    EXPECT_FALSE(reply.message.empty());
  }
  // The AddFriend row was refused, so the list must still be empty.
  EXPECT_TRUE(harness.call("GetFriendsList", {}, ann).body.at("friends").as_array().empty());
}

// The codes a request may be refused with. The list is kept by hand, so a new ErrorCode that a
// client can receive has to be added here, or the sweep below fails when it meets it. No code for
// an internal failure belongs here, since that is what the sweep is meant to catch.
std::set<std::string> knownCodes() {
  using protocol::ErrorCode;
  std::set<std::string> codes;
  for (ErrorCode code :
       {ErrorCode::UnknownOp, ErrorCode::BadBody, ErrorCode::NotSignedIn, ErrorCode::NotAllowed,
        ErrorCode::AccountNotFound, ErrorCode::InvalidEmailAddress, ErrorCode::InvalidPassword,
        ErrorCode::EmailAddressNotAvailable, ErrorCode::InvalidEmailOrPassword,
        ErrorCode::InvalidRecoveryCode, ErrorCode::SocialSignInUnavailable, ErrorCode::InvalidSocialToken,
        ErrorCode::LinkedAccountAlreadyClaimed, ErrorCode::AccountAlreadyLinked, ErrorCode::NameNotAvailable,
        ErrorCode::LimitExceeded, ErrorCode::AlreadyFriends, ErrorCode::NotFriends,
        ErrorCode::StatisticNotWritable}) {
    codes.emplace(protocol::errorCodeName(code));
  }
  return codes;
}

// Every field of every operation gets values of every JSON kind; each answer is a success or
// a refusal with a known code, never a failure of the server.
TEST(BackendRequests, EveryFieldWithEveryKindOfValueIsAnsweredCleanly) {
  BackendHarness harness;
  const Player ann = harness.guest("device-ann");
  const std::set<std::string> codes = knownCodes();
  // One sample or more for each JSON kind, with edge values among them: 1e300 is far outside the
  // range of a 64-bit integer, and the string of 5000 characters is much longer than the ids and
  // names used elsewhere.
  const json::value samples[] = {nullptr,
                                 true,
                                 -1,
                                 0,
                                 7,
                                 1e300,
                                 "",
                                 "x",
                                 json::string(5000, 'y'),
                                 json::array{},
                                 json::array{"a", 1},
                                 json::object{},
                                 json::object{{"statisticName", "s"}, {"value", "v"}}};
  // Walking the protocol's table means that a new operation or field is covered without a change
  // here. Each body holds a single field, so operations that need more are also tried with the
  // others missing. Accepted calls do change Ann's data, and later calls run on top of that, which
  // is why only the kind of answer is checked.
  for (const auto& operation : protocol::operations(protocol::Service::Backend)) {
    for (const auto& field : operation.request) {
      for (const json::value& sample : samples) {
        const json::object body{{field.name, sample}};
        const auto reply = harness.call(operation.name, body, ann);
        EXPECT_TRUE(reply.ok || codes.contains(reply.code))
            << operation.name << " " << json::serialize(body) << " -> " << reply.code;
      }
    }
  }
}

// ---- Failures of the storage ----

class FailingStorage : public server::Storage {
 public:
  // Each override ends in this call. Because it is marked noreturn, the overrides that have a
  // result type need no return statement. A method added to Storage as pure virtual needs an
  // override here too, or the class can no longer be created.
  [[noreturn]] static void fail() { throw server::StorageError("disk unavailable"); }
  std::optional<server::StoredAccount> findAccount(std::string_view) override { fail(); }
  std::optional<server::StoredAccount> findAccountBy(server::AccountIdentity, std::string_view) override {
    fail();
  }
  bool createAccount(const server::StoredAccount&) override { fail(); }
  void setPasswordHash(std::string_view, std::string_view) override { fail(); }
  void moveSocialId(std::string_view, std::string_view) override { fail(); }
  bool setDisplayName(std::string_view, std::string_view) override { fail(); }
  std::map<std::string, std::string> readUserData(std::string_view,
                                                  const std::vector<std::string>&) override {
    fail();
  }
  void writePlayerData(const server::PlayerDataWrite&) override { fail(); }
  std::map<std::string, std::int64_t> readStatistics(std::string_view) override { fail(); }
  std::vector<server::LeaderboardEntry> leaderboardTop(std::string_view, std::int64_t,
                                                       std::int64_t) override {
    fail();
  }
  std::vector<server::LeaderboardEntry> leaderboardAround(std::string_view, std::string_view,
                                                          std::int64_t) override {
    fail();
  }
  bool addFriend(std::string_view, std::string_view) override { fail(); }
  bool removeFriend(std::string_view, std::string_view) override { fail(); }
  std::vector<server::FriendEntry> listFriends(std::string_view) override { fail(); }
  void storeSession(const server::SecretRecord&) override { fail(); }
  std::optional<std::string> findSession(std::string_view, std::int64_t) override { fail(); }
  void deleteSessionsOf(std::string_view) override { fail(); }
  void deleteExpired(std::int64_t) override { fail(); }
  void storeRecoveryCode(const server::SecretRecord&) override { fail(); }
  std::optional<std::string> takeRecoveryCode(std::string_view, std::int64_t) override { fail(); }
};

TEST(BackendRequests, StorageFailuresBecomeInternalErrors) {
  ScratchDir dir;
  FailingStorage storage;
  server::BackendCore::Options options;
  options.dataDir = dir.path();
  // The secret must be set even though no token is made here, because BackendCore throws on an
  // empty one.
  options.tokenSecret = std::string(kSecret);
  server::BackendCore backend(storage, options);
  std::ostringstream log;
  // The log goes to std::clog, so its buffer is swapped for the length of the two calls. It must
  // be put back before log is destroyed, or later output would go to a dead buffer.
  auto* const previous = std::clog.rdbuf(log.rdbuf());
  const auto signIn = backend.call("LoginWithCustomID", {{"customId", "guest-secret-id"}}, "");
  // The made-up ticket is enough to reach the storage, as the failure comes from looking up the
  // session and not from reading the data.
  const auto read = backend.call("GetUserData", {}, std::string(64, 'a'));
  std::clog.rdbuf(previous);

  EXPECT_EQ(onTheWire(signIn).code, "INTERNAL");
  // The client gets a fixed sentence; the storage's own words, "disk unavailable", appear only in
  // the log.
  EXPECT_EQ(signIn.message, "the server could not complete the request");
  EXPECT_EQ(onTheWire(read).code, "INTERNAL");
  // Comparing the whole text also proves what is absent: neither the custom id nor the ticket is
  // logged, only the operation and the cause.
  EXPECT_EQ(log.str(),
            "backend: LoginWithCustomID failed: disk unavailable\n"
            "backend: GetUserData failed: disk unavailable\n");
}

}  // namespace
}  // namespace server_test
