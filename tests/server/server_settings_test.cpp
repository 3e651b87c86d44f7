// Settings of ludo-server: defaults, files and flags in their order, and a one-line error for
// anything wrong.
#include "server/server_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace server {
namespace {

namespace fs = std::filesystem;

class ServerSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ludo-settings-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
  LoadedSettings load(std::vector<std::string> args) {
    std::vector<std::string_view> views;
    args.insert(args.begin(), {"--data", (dir_ / "data").string()});
    storage_ = std::move(args);
    for (const std::string& a : storage_) views.push_back(a);
    return ServerSettings::load(views);
  }

  fs::path dir_;
  std::vector<std::string> storage_;
};

TEST_F(ServerSettingsTest, FlagsOverrideTheConfigFileWhichOverridesTheDataFolder) {
  write(dir_ / "data" / "server.conf", "# data folder settings\nport = 5000\nping-interval=2\n\n");
  write(dir_ / "extra.conf", "port=6000\nroom-app-id = from-file\n");
  const LoadedSettings loaded = load({"--config", (dir_ / "extra.conf").string(), "--port=7000"});
  ASSERT_TRUE(loaded.settings) << loaded.error;
  EXPECT_EQ(loaded.settings->port, 7000);
  EXPECT_EQ(loaded.settings->roomAppId, "from-file");
  EXPECT_EQ(loaded.settings->pingIntervalSeconds, 2.0);
  EXPECT_EQ(loaded.settings->tokenLifetimeSeconds, 3600);
  EXPECT_TRUE(loaded.settings->tokenSecret.empty());
}

TEST_F(ServerSettingsTest, EveryMistakeIsOneClearLine) {
  struct Case {
    const char* what;
    std::string conf;
    std::vector<std::string> args;
    const char* mentions;
  };
  const std::vector<Case> cases = {
      {"unknown flag", "", {"--prot", "1"}, "unknown flag --prot"},
      {"flag without value", "", {"--port"}, "--port needs a value"},
      {"stray argument", "", {"serve"}, "unexpected argument"},
      {"port out of range", "", {"--port", "70000"}, "port: must be a number from 0 to 65535"},
      {"port not a number", "", {"--port", "80x"}, "port: must be a number"},
      {"short secret", "", {"--token-secret", "short"}, "token-secret: must have at least 32 characters"},
      {"unknown key in file", "prot=1\n", {}, "server.conf:1: unknown setting \"prot\""},
      {"line without equals", "\n\nport 1\n", {}, "server.conf:3: expected key=value"},
      {"bad value in file",
       "token-lifetime=5\n",
       {},
       "server.conf: token-lifetime: must be a number from 60"},
      {"data inside data", "data=/elsewhere\n", {}, "cannot be set inside it"},
      {"timeout not above interval",
       "",
       {"--ping-interval", "5", "--ping-timeout", "5"},
       "ping-timeout must be longer"},
      {"unknown storage", "", {"--storage", "mysql://db/ludo"}, "storage: must be sqlite or a postgresql://"},
      {"no connections", "storage-connections=0\n", {}, "storage-connections: must be a number from 1"},
      {"redis not an address", "", {"--redis", "cache:6379"}, "redis: must be a redis://host:port address"},
      {"redis without a shared secret", "", {"--redis", "redis://cache:6379"}, "every node must be given the same token-secret"},
      {"heartbeat too short",
       "",
       {"--heartbeat-interval", "1", "--heartbeat-timeout", "2"},
       "heartbeat-timeout must be more than twice heartbeat-interval"},
      {"missing config file", "", {"--config", "/nonexistent/ludo.conf"}, "ludo.conf: cannot be read"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    write(dir_ / "data" / "server.conf", tc.conf);
    const LoadedSettings loaded = load(tc.args);
    EXPECT_FALSE(loaded.settings);
    EXPECT_NE(loaded.error.find(tc.mentions), std::string::npos) << loaded.error;
    EXPECT_EQ(loaded.error.find('\n'), std::string::npos);
  }
}

TEST_F(ServerSettingsTest, StorageIsSqliteUnlessAPostgresAddressIsGivenWhosePasswordIsNeverEchoed) {
  const LoadedSettings plain = load({});
  ASSERT_TRUE(plain.settings) << plain.error;
  EXPECT_EQ(plain.settings->storage, "sqlite");
  const std::string address = "postgresql://ludo:hunter2@db.internal:5432/ludo";
  write(dir_ / "data" / "server.conf", "storage = " + address + "\nstorage-connections=16\n");
  const LoadedSettings shared = load({});
  ASSERT_TRUE(shared.settings) << shared.error;
  EXPECT_EQ(shared.settings->storage, address);
  EXPECT_EQ(shared.settings->storageConnections, 16u);
  const LoadedSettings wrong = load({"--storage", "postgresq://ludo:hunter2@db.internal/ludo"});
  EXPECT_FALSE(wrong.settings);
  EXPECT_EQ(wrong.error.find("hunter2"), std::string::npos) << wrong.error;
}

TEST_F(ServerSettingsTest, HelpIsAnAnswerOfItsOwn) {
  const LoadedSettings loaded = load({"--help"});
  EXPECT_TRUE(loaded.help);
  EXPECT_NE(ServerSettings::usage().find("--token-secret"), std::string::npos);
}

TEST_F(ServerSettingsTest, AMissingSecretIsGeneratedIntoThePrivateDataSettings) {
  write(dir_ / "data" / "server.conf", "port=5000");  // no newline at the end
  ::chmod((dir_ / "data" / "server.conf").c_str(), 0644);
  LoadedSettings loaded = load({});
  ASSERT_TRUE(loaded.settings);
  std::string note, error;
  ASSERT_TRUE(loaded.settings->ensureTokenSecret(&note, &error)) << error;
  const std::string secret = loaded.settings->tokenSecret;
  EXPECT_EQ(secret.size(), 64u);
  EXPECT_EQ(note.find(secret), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "data" / "server.conf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The next start reads it back and keeps the other settings.
  LoadedSettings again = load({});
  ASSERT_TRUE(again.settings) << again.error;
  EXPECT_EQ(again.settings->tokenSecret, secret);
  EXPECT_EQ(again.settings->port, 5000);
  EXPECT_FALSE(again.settings->ensureTokenSecret(&note, &error));
  EXPECT_TRUE(error.empty());
}

}  // namespace
}  // namespace server
