// The backend client against the real backend service (SQLite in a scratch folder), in process.
#include <gtest/gtest.h>

#include "recorders.h"
#include "sim/sim_steps.h"

namespace services::test {
namespace {

// Drives a phone's backend client through sign-in, user data, friends, leaderboards, room tokens
// and a garbled answer, with a simulated world carrying requests to the service and back. A call
// returns before its answer exists: it is given the ok and err callbacks of a recorder, and the
// world must then run for one of them to fire. This helper does that for a single call by running
// until the recorder has counted an answer; tests with several calls in flight run a fixed time
// instead. State lives in the world, so steps within a test build on earlier ones, while each test
// starts with a new world.
void await(sim::SimWorld& world, const int& calls) {
  // Running out of time records a failure but does not end the test, so a caller still has to
  // check the outcome before reading its value. Each call needs a fresh recorder: with one that
  // already counts 1, the condition holds before the new answer has come.
  EXPECT_TRUE(world.runUntil([&] { return calls > 0; }, 10));
}

TEST(BackendClientSignIn, ACustomIdCreatesItsAccountOnceAndSignsInToItAfterwards) {
  sim::SimWorld world;
  sim::Phone& phone = world.addPhone("ann", 0.05);
  Outcome<SignInResult> first, second;
  phone.backend.loginWithCustomId("3f0c9a4e-1b2d-4c5e-8f70-123456789abc", first.ok(), first.err());
  await(world, first.calls);
  // The same id a second time must find the account made by the first call, which is why
  // newlyCreated turns false while playerId stays the same.
  phone.backend.loginWithCustomId("3f0c9a4e-1b2d-4c5e-8f70-123456789abc", second.ok(), second.err());
  await(world, second.calls);
  ASSERT_TRUE(first.succeeded());
  ASSERT_TRUE(second.succeeded());
  EXPECT_TRUE(first.value->newlyCreated);
  EXPECT_FALSE(second.value->newlyCreated);
  EXPECT_EQ(first.value->playerId, second.value->playerId);
  EXPECT_EQ(phone.backend.playerId(), first.value->playerId);
  // The custom id is all it takes to sign in to the account, so it must not show up in the phone's
  // log.
  EXPECT_FALSE(phone.log().contains("3f0c9a4e-1b2d-4c5e-8f70-123456789abc"));
}

TEST(BackendClientSignIn, EmailAccountsAndTheirRefusals) {
  struct Case {
    const char* what;
    std::function<void(BackendClient&, Outcome<SignInResult>&)> call;
    const char* code;
    const char* message;  // empty: not checked
  };
  // The rows run in order against one world. The second repeats the first row's address in
  // capitals, so it passes only if ANN@ and ann@ count as the same address, and the sign-in rows
  // need the account the first row made. A wrong password and an unknown address share one code,
  // so the answer does not tell which addresses have accounts. The five characters of 12345 are
  // refused where the seven of secret1 were accepted.
  const std::vector<Case> cases = {
      {"register",
       [](BackendClient& b, auto& o) { b.registerWithEmail("ann@example.com", "secret1", o.ok(), o.err()); },
       "", ""},
      {"register the same address",
       [](BackendClient& b, auto& o) { b.registerWithEmail("ANN@example.com", "secret2", o.ok(), o.err()); },
       "EMAIL_ADDRESS_NOT_AVAILABLE", ""},
      {"sign in",
       [](BackendClient& b, auto& o) { b.loginWithEmail("ann@example.com", "secret1", o.ok(), o.err()); }, "",
       ""},
      {"wrong password",
       [](BackendClient& b, auto& o) { b.loginWithEmail("ann@example.com", "secret9", o.ok(), o.err()); },
       "INVALID_EMAIL_OR_PASSWORD", ""},
      {"unknown address",
       [](BackendClient& b, auto& o) { b.loginWithEmail("bob@example.com", "secret1", o.ok(), o.err()); },
       "INVALID_EMAIL_OR_PASSWORD", ""},
      {"short password",
       [](BackendClient& b, auto& o) { b.registerWithEmail("cid@example.com", "12345", o.ok(), o.err()); },
       "INVALID_PASSWORD", ""},
  };
  sim::SimWorld world;
  sim::Phone& phone = world.addPhone("ann", 0.02);
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    // Declared inside the loop so that the count starts at zero for each row and await really
    // waits for that row's answer.
    Outcome<SignInResult> o;
    tc.call(phone.backend, o);
    await(world, o.calls);
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(o.code(), tc.code);
  }
  EXPECT_FALSE(phone.log().contains("secret1"));
}

TEST(BackendClientSignIn, RecoveryMailForAnUnknownAddressIsRefusedWithTheGamesText) {
  sim::SimWorld world;
  sim::Phone& phone = world.addPhone("ann");
  Done mailed;
  phone.backend.sendAccountRecoveryEmail("nobody@example.com", mailed.ok(), mailed.err());
  await(world, mailed.calls);
  ASSERT_TRUE(mailed.error);
  EXPECT_EQ(mailed.error->code, "ACCOUNT_NOT_FOUND");
  // The wording is pinned as well as the code, so rewording the message in the service breaks this
  // test.
  EXPECT_EQ(mailed.error->message, "Account with specified email doesn't exist");
}

// Social access tokens the test knows: token -> social user.
class TableSocialProvider : public server::SocialProvider {
 public:
  // The reason is written only for an unknown token, so on that path the caller must pass a string
  // to write to.
  std::optional<std::string> userIdForToken(std::string_view token, std::string* why) override {
    if (token == "token-ann") return "social-ann";
    if (token == "token-bob") return "social-bob";
    *why = "unknown token";
    return std::nullopt;
  }
};

TEST(BackendClientSignIn, SocialTokensSignInCreateAndLinkWithForce) {
  sim::SimWorld world(std::make_unique<TableSocialProvider>());
  sim::Phone& phone = world.addPhone("ann", 0.02);
  Outcome<SignInResult> social, again, refused;
  phone.backend.loginWithSocialToken("token-ann", social.ok(), social.err());
  await(world, social.calls);
  phone.backend.loginWithSocialToken("token-ann", again.ok(), again.err());
  await(world, again.calls);
  phone.backend.loginWithSocialToken("token-forged", refused.ok(), refused.err());
  await(world, refused.calls);
  ASSERT_TRUE(social.succeeded());
  EXPECT_TRUE(social.value->newlyCreated);
  EXPECT_FALSE(again.value->newlyCreated);
  EXPECT_EQ(again.value->playerId, social.value->playerId);
  EXPECT_EQ(refused.code(), "INVALID_SOCIAL_TOKEN");

  // A guest links the social user that already has an account: refused without force, moved with it.
  const sim::Account guest = sim::signInGuest(world, phone, "guest-ann");
  Done plain, forced;
  // The refusal has to be tried before the forced link, because forcing moves social-ann to the
  // guest and there would be no other claim left to refuse.
  phone.backend.linkSocialAccount("token-ann", false, plain.ok(), plain.err());
  await(world, plain.calls);
  EXPECT_EQ(plain.code(), "LINKED_ACCOUNT_ALREADY_CLAIMED");
  phone.backend.linkSocialAccount("token-ann", true, forced.ok(), forced.err());
  await(world, forced.calls);
  // Done carries no value, so its success is a plain flag, unlike Outcome, where succeeded() is a
  // call.
  EXPECT_TRUE(forced.succeeded) << forced.code();
  Outcome<SignInResult> afterLink;
  phone.backend.loginWithSocialToken("token-ann", afterLink.ok(), afterLink.err());
  await(world, afterLink.calls);
  ASSERT_TRUE(afterLink.succeeded());
  // The same token opened the account in social.value before; after the forced link it must lead
  // to the guest's account.
  EXPECT_EQ(afterLink.value->playerId, guest.id);
  EXPECT_FALSE(phone.log().contains("token-ann"));
}

TEST(BackendClientData, UserDataIsReadableByOthersAndWrittenOnlyToTheOwnAccount) {
  sim::SimWorld world;
  sim::Phone& ann = world.addPhone("ann", 0.03);
  sim::Phone& bob = world.addPhone("bob", 0.06);
  const sim::Account a = sim::signInGuest(world, ann, "guest-ann");
  sim::signInGuest(world, bob, "guest-bob");
  Done written;
  // The call takes no player id: the account written is the one this client is signed in to.
  ann.backend.updateUserData({{"PlayerName", "Ann"}, {"coinsLeaderboard", "700"}}, written.ok(),
                             written.err());
  await(world, written.calls);
  EXPECT_TRUE(written.succeeded) << written.code();

  Outcome<UserData> seen;
  bob.backend.getUserData(a.id, seen.ok(), seen.err());
  await(world, seen.calls);
  ASSERT_TRUE(seen.succeeded());
  EXPECT_EQ(seen.value->at("PlayerName"), "Ann");
  EXPECT_EQ(seen.value->at("coinsLeaderboard"), "700");

  // Bob writes the key that Ann's account also holds. Reading Ann's data again shows that his
  // write did not land there.
  Done bobWrites;
  bob.backend.updateUserData({{"PlayerName", "Bob"}}, bobWrites.ok(), bobWrites.err());
  await(world, bobWrites.calls);
  Outcome<UserData> again;
  bob.backend.getUserData(a.id, again.ok(), again.err());
  await(world, again.calls);
  EXPECT_EQ(again.value->at("PlayerName"), "Ann");

  Outcome<UserData> unknown;
  bob.backend.getUserData("ffffffffffffffff", unknown.ok(), unknown.err());
  await(world, unknown.calls);
  EXPECT_EQ(unknown.code(), "ACCOUNT_NOT_FOUND");
}

TEST(BackendClientData, CallsBeforeSignInAreRefused) {
  sim::SimWorld world;
  sim::Phone& phone = world.addPhone("ann");
  Outcome<UserData> read;
  phone.backend.getUserData("0123456789abcdef", read.ok(), read.err());
  Outcome<RoomServiceToken> token;
  phone.backend.getRoomServiceToken(sim::kRoomsAppId, token.ok(), token.err());
  // Both requests are in flight together, so one fixed stretch of time covers the two answers.
  world.run(1.0);
  EXPECT_EQ(read.code(), "NOT_SIGNED_IN");
  EXPECT_EQ(token.code(), "NOT_SIGNED_IN");
}

TEST(BackendClientFriends, OneDirectionalFriendsInTheOrderAdded) {
  sim::SimWorld world;
  sim::Phone& ann = world.addPhone("ann", 0.02);
  const sim::Account b = sim::signInGuest(world, world.addPhone("bob"), "guest-bob");
  const sim::Account c = sim::signInGuest(world, world.addPhone("cid"), "guest-cid");
  sim::signInGuest(world, ann, "guest-ann");
  struct Step {
    const char* what;
    std::function<void(Done&)> call;
    const char* code;
  };
  // The steps build on each other. The list goes cid, then cid and bob, then bob once cid is
  // removed, then bob and cid. Adding cid back puts it at the end, so the final check expects bob
  // first even though cid was added first.
  const std::vector<Step> steps = {
      {"add cid", [&](Done& d) { ann.backend.addFriend(c.id, d.ok(), d.err()); }, ""},
      {"add bob", [&](Done& d) { ann.backend.addFriend(b.id, d.ok(), d.err()); }, ""},
      {"add bob again", [&](Done& d) { ann.backend.addFriend(b.id, d.ok(), d.err()); }, "ALREADY_FRIENDS"},
      {"add nobody", [&](Done& d) { ann.backend.addFriend("0000000000000000", d.ok(), d.err()); },
       "ACCOUNT_NOT_FOUND"},
      {"remove cid", [&](Done& d) { ann.backend.removeFriend(c.id, d.ok(), d.err()); }, ""},
      {"remove cid again", [&](Done& d) { ann.backend.removeFriend(c.id, d.ok(), d.err()); }, "NOT_FRIENDS"},
      {"add cid back", [&](Done& d) { ann.backend.addFriend(c.id, d.ok(), d.err()); }, ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    Done d;
    step.call(d);
    await(world, d.calls);
    EXPECT_EQ(d.code(), step.code);
  }
  Outcome<std::vector<FriendEntry>> list;
  ann.backend.getFriendsList(list.ok(), list.err());
  await(world, list.calls);
  ASSERT_TRUE(list.succeeded());
  ASSERT_EQ(list.value->size(), 2u);
  EXPECT_EQ((*list.value)[0].playerId, b.id);
  EXPECT_EQ((*list.value)[1].playerId, c.id);
}

TEST(BackendClientLeaderboards, TheCoinsStatisticFollowsTheCoinsValue) {
  sim::SimWorld world;
  // The values tell numeric order from text order. As numbers they rank 9000, 1200, 700, 50;
  // compared as text, 1200 would come last, behind 700 and 50.
  const std::vector<std::pair<std::string, std::string>> players = {
      {"ann", "700"}, {"bob", "9000"}, {"cid", "50"}, {"dan", "1200"}};
  std::map<std::string, std::string> ids;
  for (const auto& [name, coins] : players) {
    sim::Phone& p = world.addPhone(name, 0.01);
    ids[name] = sim::signInGuest(world, p, "guest-" + name).id;
    // The name is set to the player's own id and the answer is not awaited; the displayName checks
    // below rely on it having taken effect by then.
    p.backend.updateDisplayName(ids[name], {}, {});
    Done d;
    // No statistic is sent. The leaderboard has to pick up the number from this text value, 700
    // from "700".
    p.backend.updateUserData({{"coinsLeaderboard", coins}}, d.ok(), d.err());
    await(world, d.calls);
  }
  sim::Phone& viewer = world.addPhone("eve");
  sim::signInGuest(world, viewer, "guest-ann");  // the same account as ann
  Outcome<std::vector<LeaderboardEntry>> top, around;
  viewer.backend.getLeaderboard("coinsLeaderboard", 3, top.ok(), top.err());
  // With room for one entry, the answer is the signed-in player alone, still carrying the rank
  // from the whole board: 2, since positions count from 0 and bob and dan are ahead.
  viewer.backend.getLeaderboardAroundPlayer("coinsLeaderboard", 1, around.ok(), around.err());
  world.run(1.0);
  ASSERT_TRUE(top.succeeded());
  ASSERT_EQ(top.value->size(), 3u);
  const std::vector<std::pair<std::string, std::int64_t>> expected = {
      {"bob", 9000}, {"dan", 1200}, {"ann", 700}};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ((*top.value)[k].playerId, ids[expected[k].first]);
    EXPECT_EQ((*top.value)[k].displayName, ids[expected[k].first]);
    EXPECT_EQ((*top.value)[k].position, static_cast<int>(k));
    EXPECT_EQ((*top.value)[k].statValue, expected[k].second);
  }
  ASSERT_TRUE(around.succeeded());
  ASSERT_EQ(around.value->size(), 1u);
  EXPECT_EQ(around.value->front().playerId, ids["ann"]);
  EXPECT_EQ(around.value->front().position, 2);

  Done direct;
  // The statistic can change only through the user data value, so a client writing it directly is
  // refused.
  viewer.backend.updatePlayerStatistics({{"coinsLeaderboard", 5}}, direct.ok(), direct.err());
  await(world, direct.calls);
  EXPECT_EQ(direct.code(), "STATISTIC_NOT_WRITABLE");
}

TEST(BackendClientTokens, TheRoomTokenIsASecretAndOpensTheRoomService) {
  sim::SimWorld world;
  sim::Phone& phone = world.addPhone("ann", 0.05);
  const sim::Account a = sim::connectToLobby(world, phone, "guest-ann");
  EXPECT_TRUE(phone.rooms.isConnected());
  // Logged on purpose: a log without the token would prove little if nobody had tried to write it.
  // The check then shows that the log withholds it.
  phone.log().info(a.token);
  EXPECT_FALSE(phone.log().contains(a.token));
}

TEST(BackendClientFaults, AnUnreadableAnswerFailsTheCallOnce) {
  sim::SimWorld world;
  // The latency leaves time for the injected frame to arrive ahead of the service's own answer.
  sim::Phone& phone = world.addPhone("ann", 0.2);
  Outcome<SignInResult> signIn;
  phone.backend.loginWithCustomId("guest-ann", signIn.ok(), signIn.err());
  // Request 1 answered early by something that is not a sign-in answer; the real one is ignored.
  phone.backendLink.injectFrame(R"({"re":1,"ok":true,"body":{"playerId":7}})");
  // Long enough for the real answer to arrive too, so a second callback would show up in the
  // count.
  world.run(2.0);
  EXPECT_EQ(signIn.calls, 1);
  // The frame is valid JSON and says ok, but its playerId is the number 7 where a string is
  // needed, so the call must fail and leave the client without a player id.
  EXPECT_EQ(signIn.code(), "BAD_REPLY");
  EXPECT_TRUE(phone.backend.playerId().empty());
}

}  // namespace
}  // namespace services::test
