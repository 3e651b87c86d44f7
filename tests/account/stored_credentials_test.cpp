// The device's credentials: only in the protected store, plain values left by
// an older build moved there once, and the utility that clears everything.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "account/stored_credentials.h"
#include "engine/device.h"
#include "engine/prefs.h"
#include "engine/secret_store.h"
#include "support/test_device.h"

namespace account {
namespace {

using testing_support::TestDevice;

// A file that cannot be opened gives an empty string, not a failure.
std::string fileText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(StoredCredentials, GuestIdentifierIsARandomVersion4UuidMadeOnce) {
  TestDevice device;
  const std::string first = StoredCredentials::guestIdentifier(*device);
  // The third group must start with 4, the version, and the fourth with 8, 9, a or b, the variant.
  // regex_match covers the whole string, so extra characters or capitals fail.
  EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << first;
  EXPECT_EQ(StoredCredentials::guestIdentifier(*device), first);
  std::set<std::string> fresh;
  for (int i = 0; i < 100; ++i) fresh.insert(StoredCredentials::newUuid());
  // A set drops duplicates, so one repeated UUID would leave 99.
  EXPECT_EQ(fresh.size(), 100u);
}

TEST(StoredCredentials, PlainPasswordIsMovedToTheProtectedStoreOnFirstRead) {
  TestDevice device;
  device->prefs().setString("email_account", "ann@example.com");
  device->prefs().setString("password", "plain-secret");
  // Saving puts the plain password on disk, which gives the file check below something to find if
  // the move leaves it behind.
  device->prefs().save();
  const auto pair = StoredCredentials::savedEmailPair(*device);
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->email, "ann@example.com");
  EXPECT_EQ(pair->password, "plain-secret");
  EXPECT_FALSE(device->prefs().hasKey("password"));
  EXPECT_EQ(device->secrets().get("password"), "plain-secret");
  // The test does not save again before this, so the first read itself must have written the
  // preferences back without the password.
  EXPECT_EQ(fileText(device->prefs().file()).find("plain-secret"), std::string::npos);
  // The plain key is gone by now, so this second read can only be served from the protected store.
  EXPECT_EQ(StoredCredentials::savedEmailPair(*device)->password, "plain-secret");
}

TEST(StoredCredentials, NoSavedPairWithoutTheEmailKey) {
  TestDevice device;
  // A password alone makes no pair: the email key in the plain preferences decides whether one is
  // saved.
  device->secrets().set("password", "left-over-secret");
  EXPECT_FALSE(StoredCredentials::savedEmailPair(*device));
}

TEST(ClearPlayerPrefs, DeletesPlainAndProtectedPreferences) {
  TestDevice device;
  StoredCredentials::saveEmailPair(*device, "ann@example.com", "secret-pass");
  device->prefs().setInt("EnableSounds", 1);
  StoredCredentials::guestIdentifier(*device);
  // clear() is handed no device, so the test relies on this one being the device it acts on.
  ClearPlayerPrefs::clear();
  EXPECT_FALSE(device->prefs().hasKey("email_account"));
  EXPECT_FALSE(device->prefs().hasKey("EnableSounds"));
  EXPECT_FALSE(device->secrets().get("password"));
  EXPECT_FALSE(device->secrets().get("unique_identifier"));
  EXPECT_FALSE(StoredCredentials::savedEmailPair(*device));
}

}  // namespace
}  // namespace account
