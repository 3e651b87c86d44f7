/*
 * Checks how deployment text becomes settings: parse() returns them or nothing plus an error,
 * load() does the same from a path, and apply() copies the identifiers into the process-wide
 * StaticStrings. Most cases start from one good text and either replace a line or append some, so
 * a refusal comes from that change alone. Refusals are checked by fragments of the message, which
 * has to name the key, the line or the expected form. The last test covers the optional social
 * provider, which is either left out or given in full.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/deployment_settings.h"
#include "config/static_strings.h"

namespace {

using config::DeploymentSettings;

// Mixes the accepted spellings: a comment line, an equals sign with and without spaces, and a
// comment after a value. Other tests count on its six lines and on the final newline, since they
// append text directly to it.
const std::string kGood =
    "# deployment\n"
    "PhotonAppID = 0123abcd-0000-4000-8000-00000000beef\n"
    "PhotonChatID=fedcba98-7654-4321-8000-000000000001   # chat\n"
    "PlayFabTitleID = A1B2C\n"
    "adMobAndroidID = ca-app-pub-1234567890123456/0987654321\n"
    "Server = ws://127.0.0.1:4747\n";

// Returns the good text with the value of one key changed. Lines are matched by prefix, so no key
// may be the beginning of another; a key that is not found leaves the text as it was.
std::string replaceLine(const std::string& key, const std::string& value) {
  std::string text;
  std::size_t start = 0;
  while (start < kGood.size()) {
    const auto end = kGood.find('\n', start);
    std::string line = kGood.substr(start, end - start);
    if (line.rfind(key, 0) == 0) line = key + " = " + value;
    text += line + "\n";
    // Every line must end in a newline. Without the last one, find() would give npos, and npos + 1
    // wraps to 0 and starts the loop over for ever.
    start = end + 1;
  }
  return text;
}

TEST(DeploymentSettings, GoodFileIsReadAndApplied) {
  std::string error;
  const auto settings = DeploymentSettings::parse(kGood, error);
  ASSERT_TRUE(settings) << error;
  settings->apply();
  EXPECT_EQ(config::StaticStrings::PhotonAppID, "0123abcd-0000-4000-8000-00000000beef");
  EXPECT_EQ(config::StaticStrings::PhotonChatID, "fedcba98-7654-4321-8000-000000000001");
  EXPECT_EQ(config::StaticStrings::PlayFabTitleID, "A1B2C");
  EXPECT_EQ(config::StaticStrings::adMobAndroidID, "ca-app-pub-1234567890123456/0987654321");
  // A key without a field of its own is kept by name in extra, which apply() is not needed to
  // read.
  EXPECT_EQ(settings->extra.at("Server"), "ws://127.0.0.1:4747");
}

// Each value breaks one rule of its identifier, and form is the part of the message that explains
// that rule. The error must also stay on a single line.
TEST(DeploymentSettings, MalformedIdentifierIsOneLineNamingTheKeyAndItsForm) {
  struct Case { const char* key; const char* value; const char* form; };
  const Case cases[] = {
      {"PhotonAppID", "0123ABCD-0000-4000-8000-00000000beef", "lower-case hexadecimal"},  // upper case
      {"PhotonAppID", "0123abcd00004000800000000000beef", "8-4-4-4-12"},                  // no hyphens
      {"PhotonChatID", "0123abcd-0000-4000-8000-00000000bee", "36 characters"},           // one short
      {"PlayFabTitleID", "a1b2c", "upper-case letters and digits"},
      {"PlayFabTitleID", "A1B2C3", "5 characters"},
      {"adMobAndroidID", "ca-app-pub-123456789012345/0987654321", "16 digits"},
      {"adMobAndroidID", "xx-app-pub-1234567890123456/0987654321", "ca-app-pub-"},
      {"adMobAndroidID", "ca-app-pub-1234567890123456-0987654321", "a slash"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(DeploymentSettings::parse(replaceLine(c.key, c.value), error)) << c.key << "=" << c.value;
    EXPECT_NE(error.find(c.key), std::string::npos) << error;
    EXPECT_NE(error.find(c.form), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  }
}

TEST(DeploymentSettings, MissingKeyOrBrokenLineIsRefused) {
  std::string error;
  EXPECT_FALSE(DeploymentSettings::parse("PhotonAppID = 0123abcd-0000-4000-8000-00000000beef\n", error));
  // Several keys are absent from this text; the message has to name PhotonChatID, the first one
  // missing in the order of the good text.
  EXPECT_NE(error.find("PhotonChatID is missing"), std::string::npos) << error;
  EXPECT_FALSE(DeploymentSettings::parse(kGood + "just words\n", error));
  EXPECT_NE(error.find("line 7"), std::string::npos) << error;
  EXPECT_FALSE(DeploymentSettings::load("/nonexistent/deployment.conf", error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

// Guards the file in the source tree, so a bad edit to it fails here. LUDO_SOURCE_DIR must be a
// string literal, because it is joined to the path at compile time.
TEST(DeploymentSettings, TheCommittedFileIsValid) {
  std::string error;
  EXPECT_TRUE(DeploymentSettings::load(LUDO_SOURCE_DIR "/config/deployment.conf", error)) << error;
}

// accepted says whether parsing succeeds, and configured whether a provider is then in place. They
// differ for text that names no provider: it is valid but configures nothing. For refused text
// configured is not looked at.
struct ProviderCase {
  const char* what;
  std::string lines;
  bool accepted;
  bool configured;
};

// The provider sees the players' tokens: its addresses are https, or http to this machine only.
TEST(DeploymentSettings, ASocialProviderIsNamedWholeWithHttpsOrLoopbackAddresses) {
  // Only the authorization address and the client id vary; the other two addresses are valid
  // https, so they cannot be the cause of a refusal.
  const auto provider = [](const std::string& authorization, const std::string& client = "ludo-desktop") {
    return "SocialAuthorizationURL = " + authorization + "\nSocialTokenURL = https://id.example/token\n" +
           "SocialGraphURL = https://graph.example/v1\nSocialClientID = " + client + "\n";
  };
  // The host has to be compared whole: 127.0.0.1.example begins like the loopback address but is a
  // different host, and a prefix test would let it through.
  const ProviderCase cases[] = {
      {"none", "", true, false},
      {"https", provider("https://id.example/authorize"), true, true},
      {"http to 127.0.0.1", provider("http://127.0.0.1:9000/authorize"), true, true},
      {"http to localhost", provider("http://localhost/authorize"), true, true},
      {"http to [::1]", provider("http://[::1]:9000/authorize"), true, true},
      {"http elsewhere", provider("http://id.example/authorize"), false, false},
      {"http to a host named like loopback", provider("http://127.0.0.1.example/authorize"), false, false},
      {"another scheme", provider("ftp://id.example/authorize"), false, false},
      {"no client id", provider("https://id.example/authorize", ""), false, false},
      {"a key missing", "SocialAuthorizationURL = https://id.example/authorize\n", false, false},
  };
  for (const ProviderCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    const auto settings = DeploymentSettings::parse(kGood + c.lines, error);
    ASSERT_EQ(settings.has_value(), c.accepted) << error;
    if (!settings) {
      EXPECT_NE(error.find("Social"), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(settings->social.configured(), c.configured);
  }
}

}  // namespace
