#pragma once

#include <cstddef>
#include <string>

#include "server/storage/postgres_pool.h"
#include "server/storage/storage.h"

namespace server {

// Storage in a PostgreSQL database shared by every node, brought to the newest schema on open.
// Calls from several threads run side by side on a pool of connections; each call is one
// statement or one transaction, retried when PostgreSQL reports a serialization failure or a
// deadlock between two of them.
class PostgresStorage : public Storage {
 public:
  // conninfo is a postgresql:// address or libpq connection string; throws StorageError when the
  // database cannot be reached or was written by a newer server.
  PostgresStorage(const std::string& conninfo, std::size_t connections);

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
  PostgresPool pool_;
};

}  // namespace server
