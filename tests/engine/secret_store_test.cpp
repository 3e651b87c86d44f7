/*
 * Checks a store that keeps named values in a directory as two files, a key and a blob, and masks
 * those values in the log it is given. Most tests go through the disk: one store writes and goes
 * out of scope, then another built on the same directory shows what was really kept. In between, a
 * test may rewrite a file or change its mode, and the second store's log and the files left behind
 * show how it reacted. A key file with too open a mode makes the store refuse to work, while
 * damaged content is moved aside and the store starts again empty.
 */
#include "engine/secret_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/prefs.h"
#include "support/scratch_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

const std::string kPassword = "correct-horse-battery";

unsigned modeOf(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
  // st_mode also holds the file type, so the mask leaves just the nine permission bits to compare
  // with 0700 or 0600.
  return info.st_mode & 0777;
}

TEST(SecretStoreTest, ValuesSurviveReload) {
  ScratchDir dir;
  Log log;
  {
    SecretStore store(dir / "secrets", log);
    store.set("password", kPassword);
    // The explicit length keeps the zero byte and the three letters after it; without it the
    // string would end at "bin" and the test would say nothing about binary values.
    store.set("token", std::string("bin\0ary", 7));
    store.set("gone", "soon removed");
    store.erase("gone");
  }
  SecretStore reloaded(dir / "secrets", log);
  EXPECT_EQ(reloaded.get("password"), kPassword);
  EXPECT_EQ(reloaded.get("token"), std::string("bin\0ary", 7));
  EXPECT_EQ(reloaded.get("gone"), std::nullopt);

  reloaded.eraseAll();
  SecretStore cleared(dir / "secrets", log);
  EXPECT_EQ(cleared.get("password"), std::nullopt);
  EXPECT_EQ(log.levels().size(), 0u) << "no warnings on the good path";
}

TEST(SecretStoreTest, FilesAreUserOnly) {
  ScratchDir dir;
  Log log;
  SecretStore store(dir / "secrets", log);
  store.set("password", kPassword);
  // A directory needs the owner's execute bit before the files in it can be reached, hence 0700
  // here and 0600 for the files.
  EXPECT_EQ(modeOf(dir / "secrets"), 0700u);
  EXPECT_EQ(modeOf(dir / "secrets" / SecretStore::kKeyFile), 0600u);
  EXPECT_EQ(modeOf(dir / "secrets" / SecretStore::kStoreFile), 0600u);
  EXPECT_EQ(fs::file_size(dir / "secrets" / SecretStore::kKeyFile), SecretStore::kKeyBytes);
}

// The saved password next to ordinary preferences and a log that sees it
// mentioned: it must not appear in clear in any file or any log line.
TEST(SecretStoreTest, PasswordNowhereInClear) {
  ScratchDir dir;
  Log log;
  Prefs prefs(dir / "prefs.txt", log);
  SecretStore store(dir.path(), log);
  prefs.setString("email_account", "player@example.com");
  store.set("password", kPassword);
  ASSERT_TRUE(prefs.save());
  // The store was given this log and already holds the password, so the line must be recorded with
  // the mask in its place.
  log.info("signing in as player@example.com with " + kPassword);

  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(readFile(entry.path()).find(kPassword), std::string::npos) << entry.path();
  }
  for (const std::string& line : log.lines()) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
  EXPECT_TRUE(log.contains("with ***"));

  Log freshLog;
  // No set is called on this store, so the masking has to be in place as soon as the constructor
  // has loaded the file.
  SecretStore reloaded(dir.path(), freshLog);
  freshLog.info("again " + kPassword);
  EXPECT_FALSE(freshLog.contains(kPassword)) << "a loaded secret is masked in the log too";
}

TEST(SecretStoreTest, ReadableKeyRefused) {
  // Group read alone, others read alone, then both: either bit is enough for a refusal.
  for (mode_t mode : {0640, 0604, 0644}) {
    ScratchDir dir;
    Log log;
    { SecretStore(dir.path(), log).set("password", kPassword); }
    const std::string storedBefore = readFile(dir / SecretStore::kStoreFile);
    ASSERT_EQ(::chmod((dir / SecretStore::kKeyFile).c_str(), mode), 0);

    Log refusedLog;
    SecretStore store(dir.path(), refusedLog);
    EXPECT_FALSE(store.available()) << std::oct << mode;
    EXPECT_EQ(store.get("password"), std::nullopt) << std::oct << mode;
    ASSERT_FALSE(refusedLog.lines().empty());
    EXPECT_EQ(refusedLog.levels()[0], Log::Level::Error);
    EXPECT_TRUE(refusedLog.contains("secret.key"));

    store.set("password", "other-password");
    EXPECT_EQ(readFile(dir / SecretStore::kStoreFile), storedBefore) << "nothing saved under an exposed key";
  }
}

TEST(SecretStoreTest, TamperedStoreMovedAside) {
  ScratchDir good;
  Log log;
  { SecretStore(good.path(), log).set("password", kPassword); }
  const std::string key = readFile(good / SecretStore::kKeyFile);
  const std::string blob = readFile(good / SecretStore::kStoreFile);

  struct Tamper {
    const char* name;
    std::string bytes;
  };
  std::string flippedMagic = blob, flippedNonce = blob, flippedBody = blob, flippedTag = blob;
  // Xor with a nonzero value changes the byte whatever it held, so none of the four copies can
  // equal the good blob by chance.
  flippedMagic[0] ^= 1;
  flippedNonce[10] ^= 1;
  flippedBody[blob.size() / 2] ^= 0x80;
  flippedTag[blob.size() - 1] ^= 1;
  const std::vector<Tamper> cases = {
      {"magic", flippedMagic},
      {"nonce", flippedNonce},
      {"body", flippedBody},
      {"tag", flippedTag},
      {"cut", blob.substr(0, blob.size() - 1)},
      {"empty", ""},
      {"extended", blob + "x"},
  };
  for (const Tamper& c : cases) {
    ScratchDir dir;
    writeFile(dir / SecretStore::kKeyFile, key);
    // The key must have its narrow mode, or the store would refuse it and the damaged blob would
    // not be what the case tests.
    ASSERT_EQ(::chmod((dir / SecretStore::kKeyFile).c_str(), 0600), 0);
    writeFile(dir / SecretStore::kStoreFile, c.bytes);

    Log tamperLog;
    SecretStore store(dir.path(), tamperLog);
    EXPECT_EQ(store.get("password"), std::nullopt) << c.name;
    EXPECT_TRUE(tamperLog.contains("secrets.bin.damaged-1")) << c.name;
    EXPECT_EQ(readFile(dir / "secrets.bin.damaged-1"), c.bytes) << c.name;
    // The same object must accept a save after moving the damage aside, and the reload shows that
    // the new blob and the key fit together.
    store.set("password", "new-password");
    SecretStore reloaded(dir.path(), tamperLog);
    EXPECT_EQ(reloaded.get("password"), "new-password") << c.name;
  }
}

TEST(SecretStoreTest, OtherKeyCannotDecrypt) {
  ScratchDir dir;
  Log log;
  { SecretStore(dir.path(), log).set("password", kPassword); }
  // This key has the full length, so only its content is wrong and the trouble shows when the blob
  // is opened with it.
  writeFile(dir / SecretStore::kKeyFile, std::string(SecretStore::kKeyBytes, 'k'));
  SecretStore store(dir.path(), log);
  EXPECT_EQ(store.get("password"), std::nullopt);
  EXPECT_TRUE(fs::exists(dir / "secrets.bin.damaged-1"));
}

TEST(SecretStoreTest, ShortKeyMovedAsideWithStore) {
  ScratchDir dir;
  Log log;
  { SecretStore(dir.path(), log).set("password", kPassword); }
  // A key of the wrong length takes the blob with it: both are moved aside, since the blob is of
  // no use without the key that wrote it.
  writeFile(dir / SecretStore::kKeyFile, "short");
  SecretStore store(dir.path(), log);
  EXPECT_EQ(store.get("password"), std::nullopt);
  EXPECT_TRUE(fs::exists(dir / "secret.key.damaged-1"));
  EXPECT_TRUE(fs::exists(dir / "secrets.bin.damaged-1"));
  store.set("password", "fresh-password");
  // A new key has replaced the moved one by now and needs the same narrow mode as the first.
  EXPECT_EQ(modeOf(dir / SecretStore::kKeyFile), 0600u);
  EXPECT_EQ(SecretStore(dir.path(), log).get("password"), "fresh-password");
}

}  // namespace
}  // namespace engine
