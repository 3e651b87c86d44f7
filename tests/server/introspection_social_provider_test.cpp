// Social sign-ins and links checked with the provider's token introspection: the tests' own
// OAuth provider on loopback answers for its tokens, and the backend takes only active tokens
// of this game's client that have not run out.
#include <gtest/gtest.h>

#include <ctime>

#include "backend_test_support.h"
#include "server/net/introspection_social_provider.h"
#include "services/oauth_test_provider.h"

namespace server_test {
namespace {

using oauth_test::TestProvider;

std::unique_ptr<server::IntrospectionSocialProvider> introspectionAt(const TestProvider& provider,
                                                                     std::string credential = TestProvider::kServerCredential) {
  return std::make_unique<server::IntrospectionSocialProvider>(server::IntrospectionSocialProvider::Settings{
      provider.url("/introspect"), TestProvider::kClientId, std::move(credential), provider.url("/graph")});
}

long long now() { return static_cast<long long>(std::time(nullptr)); }

TEST(SocialIntrospection, AValidTokenSignsInANewPlayerThenTheSameOneAndLinksAGuest) {
  TestProvider provider;
  BackendHarness harness;
  harness.backend().setSocialProvider(introspectionAt(provider));
  const auto first = harness.call("LoginWithSocialToken", {{"accessToken", provider.issue(TestProvider::kClientId, "ann", now() + 600)}});
  ASSERT_TRUE(first.ok) << first.message;
  EXPECT_TRUE(first.body.at("newlyCreated").as_bool());
  const auto again = harness.call("LoginWithSocialToken", {{"accessToken", provider.issue(TestProvider::kClientId, "ann", now() + 600)}});
  ASSERT_TRUE(again.ok) << again.message;
  EXPECT_FALSE(again.body.at("newlyCreated").as_bool());
  EXPECT_EQ(text(again.body.at("playerId")), text(first.body.at("playerId")));

  const Player guest = harness.guest("device-1");
  const auto linked = harness.call("LinkSocialAccount", {{"accessToken", provider.issue(TestProvider::kClientId, "bob", now() + 600)}}, guest);
  ASSERT_TRUE(linked.ok) << linked.message;
  const auto asBob = harness.call("LoginWithSocialToken", {{"accessToken", provider.issue(TestProvider::kClientId, "bob", now() + 600)}});
  ASSERT_TRUE(asBob.ok) << asBob.message;
  EXPECT_EQ(text(asBob.body.at("playerId")), guest.id);
}

struct Refused {
  const char* what;
  std::string token;
  const char* reason;
};

TEST(SocialIntrospection, AnotherClientsAnExpiredOrAnUnknownTokenIsRefusedForSignInAndLink) {
  TestProvider provider;
  BackendHarness harness;
  harness.backend().setSocialProvider(introspectionAt(provider));
  const Player guest = harness.guest("device-1");
  const Refused cases[] = {
      {"another client's", provider.issue("some-other-game", "ann", now() + 600), "issued to another client"},
      {"an expired", provider.issue(TestProvider::kClientId, "ann", now() - 1), "has expired"},
      {"an unknown", "token-never-issued", "not active"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    const auto signIn = harness.call("LoginWithSocialToken", {{"accessToken", c.token}});
    EXPECT_EQ(signIn.code, "INVALID_SOCIAL_TOKEN");
    EXPECT_NE(signIn.message.find(c.reason), std::string::npos) << signIn.message;
    EXPECT_EQ(harness.call("LinkSocialAccount", {{"accessToken", c.token}}, guest).code, "INVALID_SOCIAL_TOKEN");
  }
}

TEST(SocialIntrospection, TheServerMustProveItselfToTheProvider) {
  TestProvider provider;
  BackendHarness harness;
  harness.backend().setSocialProvider(introspectionAt(provider, "not-the-credential"));
  const auto reply = harness.call("LoginWithSocialToken", {{"accessToken", provider.issue(TestProvider::kClientId, "ann", now() + 600)}});
  EXPECT_EQ(reply.code, "INVALID_SOCIAL_TOKEN");
  EXPECT_NE(reply.message.find("HTTP 401"), std::string::npos) << reply.message;
}

std::vector<std::string> friendIds(const Answer& reply) {
  std::vector<std::string> ids;
  for (const auto& entry : reply.body.at("friends").as_array()) ids.push_back(text(entry.at("playerId")));
  return ids;
}

// The provider's friends list comes with the player's own token: another's shows him nothing.
TEST(SocialIntrospection, AFriendsListAskedWithTheLinkedPlayersTokenAlsoListsHisSocialFriendsAccounts) {
  TestProvider provider;
  provider.friendsJson = R"([{"id":"bob"},{"id":"nobody-here"},{"id":"cid"}])";
  BackendHarness harness;
  harness.backend().setSocialProvider(introspectionAt(provider));
  const auto signIn = [&](const std::string& subject) {
    const auto reply = harness.call("LoginWithSocialToken",
                                    {{"accessToken", provider.issue(TestProvider::kClientId, subject, now() + 600)}});
    EXPECT_TRUE(reply.ok) << reply.message;
    return Player{text(reply.body.at("playerId")), text(reply.body.at("sessionTicket"))};
  };
  const Player ann = signIn("ann");
  const Player bob = signIn("bob");
  const Player cid = signIn("cid");
  ASSERT_TRUE(harness.call("AddFriend", {{"friendPlayerId", cid.id}}, ann).ok);

  const std::string annToken = provider.issue(TestProvider::kClientId, "ann", now() + 600);
  EXPECT_EQ(friendIds(harness.call("GetFriendsList", {{"accessToken", annToken}}, ann)),
            (std::vector<std::string>{cid.id, bob.id}));
  EXPECT_EQ(friendIds(harness.call("GetFriendsList", {}, ann)), std::vector<std::string>{cid.id});
  const std::string bobsToken = provider.issue(TestProvider::kClientId, "bob", now() + 600);
  EXPECT_EQ(friendIds(harness.call("GetFriendsList", {{"accessToken", bobsToken}}, ann)),
            std::vector<std::string>{cid.id});
  const std::string expired = provider.issue(TestProvider::kClientId, "ann", now() - 5);
  EXPECT_EQ(friendIds(harness.call("GetFriendsList", {{"accessToken", expired}}, ann)),
            std::vector<std::string>{cid.id});
}

struct AnswerCase {
  const char* body;
  const char* subject;  // nullptr: refused
};

TEST(SocialIntrospection, AnAnswerCountsOnlyWhenActiveOursUnexpiredAndNamingASubject) {
  const AnswerCase cases[] = {
      {R"({"active":true,"client_id":"game","sub":"u1","exp":2000})", "u1"},
      {R"({"active":true,"client_id":"game","sub":"u1"})", "u1"},
      {R"({"active":"true","client_id":"game","sub":"u1"})", nullptr},
      {R"({"active":false,"client_id":"game","sub":"u1"})", nullptr},
      {R"({"active":true,"client_id":"other","sub":"u1"})", nullptr},
      {R"({"active":true,"sub":"u1"})", nullptr},
      {R"({"active":true,"client_id":"game","sub":"u1","exp":1000})", nullptr},
      {R"({"active":true,"client_id":"game","sub":"u1","exp":"later"})", nullptr},
      {R"({"active":true,"client_id":"game","sub":""})", nullptr},
      {R"({"active":true,"client_id":"game"})", nullptr},
      {R"([true])", nullptr},
      {R"(not json)", nullptr},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.body);
    std::string why;
    const auto subject = server::IntrospectionSocialProvider::readAnswer(c.body, "game", 1000, &why);
    if (c.subject == nullptr) {
      EXPECT_FALSE(subject);
      EXPECT_FALSE(why.empty());
    } else {
      EXPECT_EQ(subject, c.subject);
    }
  }
}

}  // namespace
}  // namespace server_test
