/*
 * Checks the room service token from both sides: that the backend issues exactly the expected
 * text, and that verifyRoomToken accepts it only for its user and before its expiry. The expected
 * text is computed here with OpenSSL, so a change of the format on the server shows up as a
 * difference. Time comes from the harness clock, which starts at kStartTime and is moved between
 * checks.
 */
#include <gtest/gtest.h>
#include <openssl/hmac.h>

#include "backend_test_support.h"

namespace server_test {
namespace {

// The token form other services rely on: "<expiry>.<hex HMAC-SHA256 of
// "room-token\n<user id>\n<expiry>" under the secret>", computed here without the server's code.
std::string expectedToken(std::string_view secret, const std::string& userId, std::int64_t expiry) {
  const std::string message = "room-token\n" + userId + "\n" + std::to_string(expiry);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
  std::string hex;
  // Each byte gives two digits, high half first: 0xaf becomes "af". SHA-256 has 32 bytes, so the
  // result is 64 digits long.
  for (unsigned int i = 0; i < length; ++i) {
    static constexpr char kDigits[] = "0123456789abcdef";
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return std::to_string(expiry) + "." + hex;
}

TEST(BackendRoomToken, IsTheDocumentedHmacOfUserAndExpiry) {
  BackendHarness harness;
  const Player ann = harness.guest("device-ann");
  // The application id is accepted but has no part in the signed message, as the expected token is
  // built without it.
  const auto reply = harness.call("GetRoomServiceToken", {{"applicationId", " app "}}, ann);
  ASSERT_TRUE(reply.ok) << reply.message;
  EXPECT_EQ(text(reply.body.at("playerId")), ann.id);
  EXPECT_EQ(reply.body.at("expiresAt").as_int64(), kStartTime + 3600);
  EXPECT_EQ(text(reply.body.at("token")), expectedToken(kSecret, ann.id, kStartTime + 3600));
  EXPECT_EQ(harness.call("GetRoomServiceToken", {}).code, "NOT_SIGNED_IN");
}

TEST(BackendRoomToken, OnlyAnUnexpiredTokenOfThatUserPasses) {
  BackendHarness harness;
  const Player ann = harness.guest("device-ann");
  const Player bob = harness.guest("device-bob");
  const std::string token = text(harness.call("GetRoomServiceToken", {}, ann).body.at("token"));
  const std::string mac = token.substr(token.find('.') + 1);
  std::string flipped = token;
  // Swapping the last digit for 0 or 1 always gives a different but still well-formed digit, so
  // the token fails on its value and not its shape.
  flipped.back() = flipped.back() == '0' ? '1' : '0';

  struct Row {
    std::string what;
    std::string user;
    std::string token;
    std::int64_t after;  // seconds after issue
    std::string why;     // empty: valid
  };
  // The token lasts 3600 seconds: it passes at 3599 and has expired at 3600. The row with a later
  // expiry shows that the expiry is covered by the mac and cannot be replaced on its own.
  const Row rows[] = {
      {"own token", ann.id, token, 0, ""},
      {"own token a second before expiry", ann.id, token, 3599, ""},
      {"own token at expiry", ann.id, token, 3600, "token expired"},
      {"other user", bob.id, token, 0, "token not valid for this user"},
      {"flipped mac", ann.id, flipped, 0, "token not valid for this user"},
      {"later expiry, same mac", ann.id, std::to_string(kStartTime + 99999) + "." + mac, 0,
       "token not valid for this user"},
      {"another secret", ann.id, expectedToken("other-secret", ann.id, kStartTime + 3600), 0,
       "token not valid for this user"},
      {"empty", ann.id, "", 0, "no token"},
      {"no user", "", token, 0, "no user id"},
      {"no separator", ann.id, mac, 0, "malformed token"},
      {"letters in expiry", ann.id, "12a4." + mac, 0, "malformed token"},
      {"session ticket", ann.id, ann.ticket, 0, "malformed token"},
  };
  std::int64_t elapsed = 0;
  for (const Row& row : rows) {
    // Moves the clock by the difference to the previous row, which can be negative: the steps are
    // 0, 3599, 1 and then -3600, back to the time of issue.
    harness.advance(row.after - elapsed);
    elapsed = row.after;
    std::string why;
    EXPECT_EQ(harness.backend().verifyRoomToken(row.user, row.token, &why), row.why.empty()) << row.what;
    EXPECT_EQ(why, row.why) << row.what;
  }
  // Brings the clock to the expiry again, to show that a refusal also works when the caller passes
  // no place for the reason.
  harness.advance(3600 - elapsed);
  EXPECT_FALSE(harness.backend().verifyRoomToken(ann.id, token, nullptr));
}

TEST(BackendRoomToken, EmptySecretIsRefusedAtStart) {
  ScratchDir dir;
  server::SqliteStorage storage(dir.path());
  server::BackendCore::Options options;
  options.dataDir = dir.path();
  // The options leave tokenSecret unset, and the constructor itself must throw, before any request
  // can be served.
  EXPECT_THROW(server::BackendCore(storage, options), std::invalid_argument);
}

}  // namespace
}  // namespace server_test
