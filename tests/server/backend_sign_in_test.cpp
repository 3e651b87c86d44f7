/*
 * Drives the backend by operation name through harness.call and checks the replies for sign-in by
 * custom id, email and social token, for password recovery and for linking social accounts. Each
 * test builds its own BackendHarness, while the steps or rows inside a test share one and run in
 * order, so later ones depend on the accounts and links that earlier ones left behind. A Player
 * made from a reply's id and ticket is what later calls use to act as that account. The recovery
 * tests get their code by reading the mail file written to the outbox folder under the harness's
 * data directory.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "backend_test_support.h"

namespace server_test {
namespace {

namespace json = boost::json;

// ---- Sign-in paths ----

// Each step signs in; its label names the account it must reach. A label seen before must give
// the same account, a new label a different one.
struct SignInStep {
  std::string op;
  json::object body;
  bool newlyCreated;
  std::string account;
};

TEST(BackendSignIn, EachPathCreatesOnceThenFindsTheSameAccount) {
  BackendHarness harness;
  const std::vector<SignInStep> steps = {
      {"LoginWithCustomID", {{"customId", "device-1"}}, true, "guest1"},
      {"LoginWithCustomID", {{"customId", "device-1"}}, false, "guest1"},
      {"LoginWithCustomID", {{"customId", "device-2"}}, true, "guest2"},
      {"RegisterWithEmail", {{"email", "ann@example.com"}, {"password", "secret1"}}, true, "ann"},
      {"LoginWithEmail", {{"email", "ann@example.com"}, {"password", "secret1"}}, false, "ann"},
      {"LoginWithEmail", {{"email", "ANN@Example.COM"}, {"password", "secret1"}}, false, "ann"},
      {"LoginWithSocialToken", {{"accessToken", "token-bob"}}, true, "bob"},
      {"LoginWithSocialToken", {{"accessToken", "token-bob"}}, false, "bob"},
      {"LoginWithSocialToken", {{"accessToken", "token-ann"}}, true, "social-ann"},
      {"LoginWithSocialToken", {{"accessToken", "token-ann-2"}}, false, "social-ann"},
  };
  // Label to the first player id seen under it.
  std::map<std::string, std::string> accounts;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i) + " " + steps[i].op);
    const auto reply = harness.call(steps[i].op, steps[i].body);
    ASSERT_TRUE(reply.ok) << reply.code << ": " << reply.message;
    EXPECT_EQ(reply.body.at("newlyCreated").as_bool(), steps[i].newlyCreated);
    const std::string id = text(reply.body.at("playerId"));
    // emplace leaves an existing entry alone, so for a known label the next check compares with
    // the id of the first sign-in. For a new label it compares the id with itself, and the loop
    // below does the real check against the other labels.
    auto [known, added] = accounts.emplace(steps[i].account, id);
    EXPECT_EQ(known->second, id);
    if (added) {
      for (const auto& [label, other] : accounts) {
        if (label != steps[i].account) {
          EXPECT_NE(other, id) << "same as " << label;
        }
      }
    }
    // The ticket from this very reply is used at once, which shows that it opens a session for the
    // account the reply named and not merely that an id came back.
    const Player player{id, text(reply.body.at("sessionTicket"))};
    const auto own = harness.call("GetUserData", {}, player);
    ASSERT_TRUE(own.ok) << own.message;
    EXPECT_EQ(text(own.body.at("playerId")), id);
  }
}

TEST(BackendSignIn, RefusalsCarryTheirCodes) {
  BackendHarness harness;
  // The rows on a wrong password and a taken address need this account to exist.
  ASSERT_TRUE(harness.call("RegisterWithEmail", {{"email", "ann@example.com"}, {"password", "secret1"}}).ok);
  struct Row {
    std::string op;
    json::object body;
    std::string code;
  };
  // A wrong password and an unknown address give the same code, so the reply does not tell which
  // of the two was wrong. A taken address is recognised in other letter case too. The five
  // characters of 12345 are too few for a password, while the seven of secret1 pass above. A
  // custom id must be a string that is not empty, so both "" and the number 17 are bad bodies.
  const Row rows[] = {
      {"LoginWithEmail",
       {{"email", "ann@example.com"}, {"password", "secret2"}},
       "INVALID_EMAIL_OR_PASSWORD"},
      {"LoginWithEmail",
       {{"email", "bob@example.com"}, {"password", "secret1"}},
       "INVALID_EMAIL_OR_PASSWORD"},
      {"LoginWithEmail", {{"email", "ann@example.com"}}, "BAD_BODY"},
      {"RegisterWithEmail",
       {{"email", "ann@example.com"}, {"password", "other12"}},
       "EMAIL_ADDRESS_NOT_AVAILABLE"},
      {"RegisterWithEmail",
       {{"email", "Ann@Example.com"}, {"password", "other12"}},
       "EMAIL_ADDRESS_NOT_AVAILABLE"},
      {"RegisterWithEmail", {{"email", "not-an-address"}, {"password", "secret1"}}, "INVALID_EMAIL_ADDRESS"},
      {"RegisterWithEmail", {{"email", "a b@example.com"}, {"password", "secret1"}}, "INVALID_EMAIL_ADDRESS"},
      {"RegisterWithEmail", {{"email", "bob@example.com"}, {"password", "12345"}}, "INVALID_PASSWORD"},
      {"LoginWithSocialToken", {{"accessToken", "forged"}}, "INVALID_SOCIAL_TOKEN"},
      {"LoginWithCustomID", {{"customId", ""}}, "BAD_BODY"},
      {"LoginWithCustomID", {{"customId", 17}}, "BAD_BODY"},
  };
  for (const Row& row : rows) {
    const auto reply = harness.call(row.op, row.body);
    EXPECT_FALSE(reply.ok) << row.op << " " << json::serialize(row.body);
    EXPECT_EQ(reply.code, row.code) << row.op << " " << json::serialize(row.body);
    EXPECT_FALSE(reply.message.empty());
  }
  // The refused registrations used the password other12 for ann's address; her first password must
  // still open the existing account.
  EXPECT_EQ(harness.call("LoginWithEmail", {{"email", "ann@example.com"}, {"password", "secret1"}})
                .body.at("newlyCreated")
                .as_bool(),
            false);
}

TEST(BackendSignIn, SocialSignInWithoutAProviderIsRefused) {
  BackendHarness harness;
  // Takes away the table of known tokens that the harness installed, so even token-bob, valid
  // elsewhere, has to be refused.
  harness.backend().setSocialProvider(nullptr);
  EXPECT_EQ(harness.call("LoginWithSocialToken", {{"accessToken", "token-bob"}}).code,
            "SOCIAL_SIGN_IN_UNAVAILABLE");
  // Linking needs a signed-in caller, and custom id sign-in still works without a provider.
  const Player guest = harness.guest("device-1");
  EXPECT_EQ(harness.call("LinkSocialAccount", {{"accessToken", "token-bob"}}, guest).code,
            "SOCIAL_SIGN_IN_UNAVAILABLE");
}

// ---- Account recovery ----

std::vector<std::filesystem::path> mails(const std::filesystem::path& dataDir) {
  std::vector<std::filesystem::path> files;
  // With the error code argument a missing outbox folder gives an empty range instead of an
  // exception, so "no mail was sent" comes back as an empty list. The order of the files is
  // unspecified, so callers should not rely on it when there are several.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dataDir / "outbox", ec)) {
    files.push_back(entry.path());
  }
  return files;
}

// Returns the run of lowercase hex digits right after the lead text, or an empty string if the
// lead is absent. "recovery code is: 3fa9" followed by a line end gives "3fa9". If the digits
// reach the end of the mail, the search gives npos and the oversized length makes substr stop at
// the end.
std::string recoveryCodeIn(const std::filesystem::path& mail) {
  std::ifstream in(mail);
  std::stringstream content;
  content << in.rdbuf();
  const std::string text = content.str();
  const std::string lead = "recovery code is: ";
  const std::size_t start = text.find(lead);
  if (start == std::string::npos) return {};
  const std::size_t from = start + lead.size();
  return text.substr(from, text.find_first_not_of("0123456789abcdef", from) - from);
}

TEST(BackendRecovery, UnknownAddressIsAnErrorAndSendsNothing) {
  BackendHarness harness;
  const auto reply = harness.call("SendAccountRecoveryEmail", {{"email", "nobody@example.com"}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.code, "ACCOUNT_NOT_FOUND");
  EXPECT_EQ(reply.message, "Account with specified email doesn't exist");
  EXPECT_TRUE(mails(harness.dataDir()).empty());
}

TEST(BackendRecovery, MailInTheOutboxCarriesACodeThatResetsThePasswordOnce) {
  BackendHarness harness;
  const auto registered =
      harness.call("RegisterWithEmail", {{"email", "ann@example.com"}, {"password", "old-secret"}});
  ASSERT_TRUE(registered.ok);
  const Player ann{text(registered.body.at("playerId")), text(registered.body.at("sessionTicket"))};

  // The request spells the address with a capital A, yet the mail must go to the address as
  // registered.
  ASSERT_TRUE(harness.call("SendAccountRecoveryEmail", {{"email", "Ann@example.com"}}).ok);
  const auto files = mails(harness.dataDir());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".eml");
  std::ifstream in(files[0]);
  std::string firstLine;
  std::getline(in, firstLine);
  // getline removes only the newline, so the carriage return left at the end shows that the mail's
  // lines end in CRLF.
  EXPECT_EQ(firstLine, "To: ann@example.com\r");
  const std::string code = recoveryCodeIn(files[0]);
  ASSERT_FALSE(code.empty());

  // A password that is refused must not use up the code: the same code succeeds in the next call
  // and is spent only then.
  EXPECT_EQ(harness.call("ResetPassword", {{"recoveryCode", code}, {"password", "new"}}).code,
            "INVALID_PASSWORD");
  ASSERT_TRUE(harness.call("ResetPassword", {{"recoveryCode", code}, {"password", "new-secret"}}).ok);
  EXPECT_EQ(harness.call("ResetPassword", {{"recoveryCode", code}, {"password", "third-one"}}).code,
            "INVALID_RECOVERY_CODE");
  EXPECT_EQ(harness.call("LoginWithEmail", {{"email", "ann@example.com"}, {"password", "old-secret"}}).code,
            "INVALID_EMAIL_OR_PASSWORD");
  const auto signedIn =
      harness.call("LoginWithEmail", {{"email", "ann@example.com"}, {"password", "new-secret"}});
  ASSERT_TRUE(signedIn.ok);
  EXPECT_EQ(text(signedIn.body.at("playerId")), ann.id);
  // The ticket from registration no longer works at this point, so a session opened under the old
  // password does not outlive the recovery.
  EXPECT_EQ(harness.call("GetUserData", {}, ann).code, "NOT_SIGNED_IN");
}

TEST(BackendRecovery, CodeExpiresAfterAnHour) {
  BackendHarness harness;
  ASSERT_TRUE(
      harness.call("RegisterWithEmail", {{"email", "ann@example.com"}, {"password", "old-secret"}}).ok);
  ASSERT_TRUE(harness.call("SendAccountRecoveryEmail", {{"email", "ann@example.com"}}).ok);
  const std::string code = recoveryCodeIn(mails(harness.dataDir()).at(0));
  // Moves the harness clock by exactly 3600 seconds without waiting; the code already counts as
  // expired at that boundary.
  harness.advance(3600);
  EXPECT_EQ(harness.call("ResetPassword", {{"recoveryCode", code}, {"password", "new-secret"}}).code,
            "INVALID_RECOVERY_CODE");
}

// ---- Linking a social account ----

std::string socialOwner(BackendHarness& harness, std::string_view token) {
  // Asking has a side effect: signing in with a token that no account holds creates one. On
  // refusal the code is returned in place of an id, so a failed comparison shows the reason.
  const auto reply = harness.call("LoginWithSocialToken", {{"accessToken", token}});
  return reply.ok ? text(reply.body.at("playerId")) : reply.code;
}

TEST(BackendLinking, ForcedLinkMovesTheSocialAccountToTheCaller) {
  BackendHarness harness;
  const Player first = harness.guest("device-1");
  const Player second = harness.guest("device-2");
  struct Row {
    const Player* caller;
    std::string token;
    bool force;
    std::string code;  // empty: linked
    // Null when no account holds token-bob after the row.
    const Player* bobOwner;
  };
  // The rows build on each other. The first player links bob and may repeat it. The second is
  // refused until it forces the link, which takes bob away from the first. Holding bob, it is
  // refused ann without force; with force, ann replaces bob, who is left without an owner.
  const Row rows[] = {
      {&first, "token-bob", false, "", &first},
      {&first, "token-bob", false, "", &first},
      {&second, "token-bob", false, "LINKED_ACCOUNT_ALREADY_CLAIMED", &first},
      {&second, "token-bob", true, "", &second},
      {&second, "token-ann", false, "ACCOUNT_ALREADY_LINKED", &second},
      {&second, "token-ann", true, "", nullptr},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const Row& row = rows[i];
    const auto reply = harness.call("LinkSocialAccount",
                                    {{"accessToken", row.token}, {"forceLink", row.force}}, *row.caller);
    EXPECT_EQ(reply.code, row.code) << reply.message;
    // Looking up an unowned token would create an account for it and spoil the check after the
    // loop.
    if (row.bobOwner) {
      EXPECT_EQ(socialOwner(harness, "token-bob"), row.bobOwner->id);
    }
  }
  EXPECT_EQ(socialOwner(harness, "token-ann"), second.id);
  // A newly created account proves that the forced link to ann released bob instead of leaving him
  // with either player.
  const auto bob = harness.call("LoginWithSocialToken", {{"accessToken", "token-bob"}});
  EXPECT_TRUE(bob.body.at("newlyCreated").as_bool());
}

}  // namespace
}  // namespace server_test
