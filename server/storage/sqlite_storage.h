#pragma once

#include <filesystem>
#include <mutex>

#include "server/storage/sqlite_connection.h"
#include "server/storage/storage.h"

namespace server {

// Storage in one SQLite file, "<dataDir>/ludo.sqlite3", brought to the newest schema on open.
// One connection serialised by a mutex: SQLite writes one transaction at a time anyway.
class SqliteStorage : public Storage {
 public:
  // Creates the folder and the file when missing; throws StorageError when it cannot.
  explicit SqliteStorage(const std::filesystem::path& dataDir);
  // A database in memory only, for a server whose data never outlives its process.
  struct InMemory {};
  explicit SqliteStorage(InMemory);

  static constexpr std::string_view kFileName = "ludo.sqlite3";

  // Accounts
  std::optional<StoredAccount> findAccount(std::string_view id) override;
  std::optional<StoredAccount> findAccountBy(AccountIdentity identity, std::string_view value) override;
  bool createAccount(const StoredAccount& account) override;
  void setPasswordHash(std::string_view accountId, std::string_view passwordHash) override;
  void moveSocialId(std::string_view accountId, std::string_view socialId) override;
  bool setDisplayName(std::string_view accountId, std::string_view displayName) override;

  // User data and statistics
  std::map<std::string, std::string> readUserData(std::string_view accountId,
                                                  const std::vector<std::string>& keys) override;
  void writePlayerData(const PlayerDataWrite& write) override;
  std::map<std::string, std::int64_t> readStatistics(std::string_view accountId) override;

  // Leaderboards
  std::vector<LeaderboardEntry> leaderboardTop(std::string_view statistic, std::int64_t start,
                                               std::int64_t count) override;
  std::vector<LeaderboardEntry> leaderboardAround(std::string_view statistic, std::string_view accountId,
                                                  std::int64_t count) override;

  // Friends
  bool addFriend(std::string_view accountId, std::string_view friendId) override;
  bool removeFriend(std::string_view accountId, std::string_view friendId) override;
  std::vector<FriendEntry> listFriends(std::string_view accountId) override;

  // Sessions and recovery codes
  void storeSession(const SecretRecord& session) override;
  std::optional<std::string> findSession(std::string_view hash, std::int64_t now) override;
  void deleteSessionsOf(std::string_view accountId) override;
  void deleteExpired(std::int64_t now) override;
  void storeRecoveryCode(const SecretRecord& code) override;
  std::optional<std::string> takeRecoveryCode(std::string_view hash, std::int64_t now) override;

 private:
  std::vector<LeaderboardEntry> rankedRange(std::string_view statistic, std::int64_t start,
                                            std::int64_t count);

  std::mutex mutex_;
  SqliteConnection db_;
};

}  // namespace server
