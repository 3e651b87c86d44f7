// What a hostile client tries against the backend: guessing passwords, flooding the recovery
// outbox, injecting recipients, taking another player's id as a name, keeping a room token past a
// password reset.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "backend_test_support.h"
#include "server/backend/attempt_limiter.h"
#include "server/backend/password_hasher.h"
#include "server/backend/rate_limiter.h"

namespace server_test {
namespace {

namespace json = boost::json;

std::vector<std::filesystem::path> outbox(const std::filesystem::path& dataDir) {
  std::vector<std::filesystem::path> files;
  // Iterating over a missing directory throws, and before the first mail there may be none.
  if (!std::filesystem::exists(dataDir / "outbox")) return files;
  for (const auto& entry : std::filesystem::directory_iterator(dataDir / "outbox")) {
    // Only finished mails are counted, by their extension. The iteration order is unspecified, so
    // callers that pick a file by index do so when just one mail has been sent.
    if (entry.path().extension() == ".eml") files.push_back(entry.path());
  }
  return files;
}

std::string fileText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string codeIn(const std::string& mail) {
  const std::string lead = "recovery code is: ";
  // The code starts right after the phrase, which the mail has to contain.
  const std::size_t from = mail.find(lead) + lead.size();
  // Takes the run of lowercase hex digits and stops at the first other character, such as a line
  // end.
  return mail.substr(from, mail.find_first_not_of("0123456789abcdef", from) - from);
}

// Folds success and failure into one string, so that a test can compare either outcome directly.
std::string login(BackendHarness& h, std::string_view email, std::string_view password) {
  const auto reply = h.call("LoginWithEmail", {{"email", email}, {"password", password}});
  return reply.ok ? "OK" : reply.code;
}

// ---- failed sign-ins

TEST(BackendAbuse, FailedSignInsOfAnAccountAreDelayedThenLocked) {
  BackendHarness h;
  ASSERT_TRUE(h.call("RegisterWithEmail", {{"email", "ann@example.com"}, {"password", "right-one"}}).ok);
  // Five failures carry no delay.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(login(h, "ann@example.com", "wrong"), "INVALID_EMAIL_OR_PASSWORD");
  // The sixth failure makes the next attempt wait a second, even with the right password.
  EXPECT_EQ(login(h, "ann@example.com", "wrong"), "INVALID_EMAIL_OR_PASSWORD");
  // A refused attempt is not counted as a failure; otherwise the tenth would come earlier than the
  // loop below expects.
  EXPECT_EQ(login(h, "ann@example.com", "right-one"), "TOO_MANY_ATTEMPTS");
  h.advance(1);
  // The seventh failure. The capitals show that spellings of an address which differ only in case
  // share one count.
  EXPECT_EQ(login(h, "ANN@example.com", "wrong"), "INVALID_EMAIL_OR_PASSWORD");
  EXPECT_EQ(login(h, "ann@example.com", "wrong"), "TOO_MANY_ATTEMPTS");  // now two seconds
  // `failures` is the count before each attempt, so the loop makes the eighth, ninth and tenth.
  // Waiting 600 s each time outlasts the growing delay, and every attempt gets as far as the
  // password check.
  for (int failures = 7; failures < 10; ++failures) {
    h.advance(600);
    EXPECT_EQ(login(h, "ann@example.com", "wrong"), "INVALID_EMAIL_OR_PASSWORD");
  }
  // Ten failures lock the account for fifteen minutes.
  h.advance(600);
  EXPECT_EQ(login(h, "ann@example.com", "right-one"), "TOO_MANY_ATTEMPTS");
  // 600 s and 300 s since the tenth failure make up the full 900 s. The refused attempt in between
  // did not prolong the lock.
  h.advance(300);
  EXPECT_EQ(login(h, "ann@example.com", "right-one"), "OK");
  // A success forgets the failures.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(login(h, "ann@example.com", "wrong"), "INVALID_EMAIL_OR_PASSWORD");
  // Passes only because the count restarted: these are five failures again, where the old ten
  // would have left the account limited.
  EXPECT_EQ(login(h, "ann@example.com", "right-one"), "OK");
  // An unknown address is limited alike, so that the limit does not tell which addresses exist.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(login(h, "nobody@example.com", "x"), "INVALID_EMAIL_OR_PASSWORD");
  EXPECT_EQ(login(h, "nobody@example.com", "x"), "TOO_MANY_ATTEMPTS");
}

// An unknown address is refused after a check as costly as a wrong password's: against a hash made
// with the costs of every new one (the parameters before the salt), which no password opens.
TEST(BackendAbuse, AnUnknownAddressCostsWhatAWrongPasswordDoes) {
  const auto costs = [](const std::string& encoded) {
    std::size_t at = 0;
    // The first dollar sign is at index 0, so three searches reach the fourth one, which stands
    // before the salt. What precedes it names the algorithm, the version and the costs.
    for (int i = 0; i < 3 && at != std::string::npos; ++i) at = encoded.find('$', at + 1);
    return encoded.substr(0, at);  // "$argon2id$v=19$m=...,t=...,p=..."
  };
  const std::string& stand = server::PasswordHasher::noAccountHash();
  EXPECT_EQ(costs(stand), costs(server::PasswordHasher::hash("right-one")));
  // Compares addresses, not text: two hashes made separately would be two objects.
  EXPECT_EQ(&stand, &server::PasswordHasher::noAccountHash()) << "made once, not per sign-in";
  for (const char* guess : {"", "x", "right-one"}) EXPECT_FALSE(server::PasswordHasher::verify(stand, guess));

  BackendHarness h;
  ASSERT_TRUE(h.call("RegisterWithEmail", {{"email", "ann@example.com"}, {"password", "right-one"}}).ok);
  const auto wrong = h.call("LoginWithEmail", {{"email", "ann@example.com"}, {"password", "wrong"}});
  const auto unknown = h.call("LoginWithEmail", {{"email", "nobody@example.com"}, {"password", "wrong"}});
  EXPECT_EQ(unknown.code, wrong.code);
  // Code and body both have to match, or the reply itself would tell whether the address is
  // registered.
  EXPECT_EQ(json::serialize(unknown.body), json::serialize(wrong.body));
}

TEST(BackendAbuse, AttemptLimiterForgetsKeysItNoLongerNeedsAndStaysBounded) {
  server::AttemptLimiter limiter({5, 1, 10, 900}, 100);
  // A thousand keys with one failure each, at time 0, are ten times the bound of 100 given above.
  for (int i = 0; i < 1000; ++i) limiter.failed("address-" + std::to_string(i), 0);
  // The key added after that flood must still be tracked properly. Ten failures at 2000 lock it,
  // and the lock is over at 2900, 900 s later.
  for (int i = 0; i < 10; ++i) limiter.failed("guesser", 2000);
  EXPECT_TRUE(limiter.wait("guesser", 2000).has_value());
  EXPECT_FALSE(limiter.wait("guesser", 2900).has_value());  // the lock is served
}

TEST(BackendAbuse, RateLimiterRefillsAndReportsTheWait) {
  server::RateLimiter limiter({0.5, 2});
  double wait = 0;
  EXPECT_TRUE(limiter.take("a", 0));
  EXPECT_TRUE(limiter.take("a", 0));
  // Two takes used up the allowance of 2. At 0.5 per second the next one is ready after 1 / 0.5 =
  // 2 s, which is the wait reported.
  EXPECT_FALSE(limiter.take("a", 0, &wait));
  EXPECT_DOUBLE_EQ(wait, 2.0);
  EXPECT_TRUE(limiter.take("b", 0));  // keys are apart
  // Two seconds have brought back exactly one take.
  EXPECT_TRUE(limiter.take("a", 2));
  EXPECT_TRUE(server::RateLimiter({0, 1}).take("off", 0));
}

// ---- recovery mail

TEST(BackendAbuse, RecoveryMailsPerAccountAreLimited) {
  BackendHarness h;
  ASSERT_TRUE(h.call("RegisterWithEmail", {{"email", "ann@example.com"}, {"password", "right-one"}}).ok);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(h.call("SendAccountRecoveryEmail", {{"email", "ann@example.com"}}).ok);
  EXPECT_EQ(h.call("SendAccountRecoveryEmail", {{"email", "ann@example.com"}}).code, "RATE_LIMITED");
  // The refused request must not have written a mail.
  EXPECT_EQ(outbox(h.dataDir()).size(), 3u);
  // A minute is enough for at least one further mail.
  h.advance(60);
  EXPECT_TRUE(h.call("SendAccountRecoveryEmail", {{"email", "ann@example.com"}}).ok);
}

TEST(BackendAbuse, OnlySingleAddressesAreRegisteredAndMailsHaveTheirHeaders) {
  BackendHarness h;
  // The address ends up in the To header of a mail, so lists, display names, quoted parts and line
  // breaks are all refused at registration. A line break would begin a header of its own.
  for (const char* bad : {"victim@z.w,attacker@x.y", "victim@z.w\r\nBcc: attacker@x.y", "Victim <v@z.w>",
                          "v@z.w attacker@x.y", "\"v\"@z.w", "v@localhost", "v..w@z.w", "v@z.w;a@x.y"}) {
    EXPECT_EQ(h.call("RegisterWithEmail", {{"email", bad}, {"password", "right-one"}}).code,
              "INVALID_EMAIL_ADDRESS")
        << bad;
  }
  // Apostrophe, plus sign and subdomain are legitimate, so the check must not be too strict
  // either.
  ASSERT_TRUE(h.call("RegisterWithEmail", {{"email", "o'neil+ludo@mail.example.com"}, {"password", "right-one"}}).ok);
  ASSERT_TRUE(h.call("SendAccountRecoveryEmail", {{"email", "o'neil+ludo@mail.example.com"}}).ok);
  const auto files = outbox(h.dataDir());
  ASSERT_EQ(files.size(), 1u);
  const std::string mail = fileText(files[0]);
  // The headers end at the first empty line. Adding 2 keeps the line end of the last header, so
  // the searches below work for whichever header comes last.
  const std::string headers = mail.substr(0, mail.find("\r\n\r\n") + 2);
  EXPECT_NE(headers.find("To: o'neil+ludo@mail.example.com\r\n"), std::string::npos);
  EXPECT_NE(headers.find("From: no-reply@localhost\r\n"), std::string::npos);
  const std::size_t date = headers.find("Date: ");
  ASSERT_NE(date, std::string::npos);
  const std::string dateLine = headers.substr(date, headers.find("\r\n", date) - date);
  // The date itself changes from run to run, so only its length is compared with a sample. This
  // holds because every part has a fixed width, with a two-digit day.
  EXPECT_EQ(dateLine.size(), std::string("Date: Wed, 23 Dec 2026 17:04:36 +0000").size()) << dateLine;
  EXPECT_NE(dateLine.find(" +0000"), std::string::npos);
  // The outbox and the database are the owner's only.
  struct stat st {};
  ASSERT_EQ(::stat((h.dataDir() / "outbox").c_str(), &st), 0);
  // The directory must have exactly owner read, write and search permission.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(files[0].c_str(), &st), 0);
  // For the files only the group and other bits are checked; all of them have to be off.
  EXPECT_EQ(st.st_mode & 0077, 0u);
  ASSERT_EQ(::stat((h.dataDir() / "ludo.sqlite3").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
}

// ---- names and tokens

TEST(BackendAbuse, AnotherPlayersIdIsNotADisplayName) {
  BackendHarness h;
  const Player ann = h.guest("ann-device");
  const Player bob = h.guest("bob-device");
  // Bob's id is refused to ann even though bob has not taken it as his name. Each player may still
  // use their own id, as the two calls below show.
  const auto squat = h.call("UpdateDisplayName", {{"displayName", bob.id}}, ann);
  EXPECT_EQ(squat.code, "NAME_NOT_AVAILABLE");
  EXPECT_TRUE(h.call("UpdateDisplayName", {{"displayName", bob.id}}, bob).ok);
  EXPECT_TRUE(h.call("UpdateDisplayName", {{"displayName", ann.id}}, ann).ok);
}

TEST(BackendAbuse, ARoomTokenEndsWithAPasswordReset) {
  BackendHarness h;
  const auto registered = h.call("RegisterWithEmail", {{"email", "ann@example.com"}, {"password", "old-secret"}});
  ASSERT_TRUE(registered.ok);
  // Registering already signs the player in, so the reply's id and ticket are enough for further
  // calls.
  const Player ann{text(registered.body.at("playerId")), text(registered.body.at("sessionTicket"))};
  const Player guest = h.guest("guest-device");
  // Uses EXPECT because gtest's ASSERT macros return without a value and cannot stand in a lambda
  // that returns a string.
  const auto tokenOf = [&](const Player& p) {
    const auto reply = h.call("GetRoomServiceToken", {{"applicationId", "app"}}, p);
    EXPECT_TRUE(reply.ok) << reply.message;
    return text(reply.body.at("token"));
  };
  const std::string before = tokenOf(ann);
  // The guest serves as a control: resetting ann's password must leave other players' tokens
  // valid.
  const std::string guestToken = tokenOf(guest);
  std::string why;
  EXPECT_TRUE(h.backend().verifyRoomToken(ann.id, before, &why)) << why;

  ASSERT_TRUE(h.call("SendAccountRecoveryEmail", {{"email", "ann@example.com"}}).ok);
  // This is the only mail sent so far, so index 0 is the right one.
  const std::string code = codeIn(fileText(outbox(h.dataDir()).at(0)));
  ASSERT_TRUE(h.call("ResetPassword", {{"recoveryCode", code}, {"password", "new-secret"}}).ok);
  EXPECT_FALSE(h.backend().verifyRoomToken(ann.id, before, &why));
  // The token was accepted with the same id before the reset, so the reset alone accounts for this
  // refusal.
  EXPECT_EQ(why, "token not valid for this user");
  EXPECT_TRUE(h.backend().verifyRoomToken(guest.id, guestToken, &why)) << why;

  const auto again = h.call("LoginWithEmail", {{"email", "ann@example.com"}, {"password", "new-secret"}});
  ASSERT_TRUE(again.ok);
  // A new sign-in yields a working token again: the reset ends earlier tokens, not the account's
  // access to rooms.
  const std::string after = tokenOf({ann.id, text(again.body.at("sessionTicket"))});
  EXPECT_TRUE(h.backend().verifyRoomToken(ann.id, after, &why)) << why;
}

}  // namespace
}  // namespace server_test
