#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// A failure of the storage itself (disk, corruption, lost connection), never of a request.
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One account and the identities it can be signed in with; an empty text means "none".
struct StoredAccount {
  std::string id;
  std::string customId;
  std::string email;         // kept in lower case
  std::string passwordHash;  // encoded Argon2id hash, never the password
  std::string socialId;
  std::string displayName;
  std::int64_t createdAt = 0;  // seconds since the Unix epoch
};

// The identities an account can be looked up by.
enum class AccountIdentity { CustomId, Email, SocialId };

// One atomic change of a player's data: user-data values and the statistics derived from them.
struct PlayerDataWrite {
  std::string accountId;
  std::map<std::string, std::string> values;
  std::map<std::string, std::int64_t> statistics;
};

struct FriendEntry {
  std::string id;
  std::string displayName;
};

struct LeaderboardEntry {
  std::string id;
  std::string displayName;
  std::int64_t position = 0;  // 0-based rank
  std::int64_t value = 0;
};

// A short-lived secret (session ticket, recovery code), known to storage only by its hash.
struct SecretRecord {
  std::string hash;
  std::string accountId;
  std::int64_t expiresAt = 0;
};

// Everything the backend keeps. Implementations are safe to call from several threads; every
// call is atomic, and a call that returned has reached durable storage. Failures throw
// StorageError.
class Storage {
 public:
  virtual ~Storage() = default;

  // Accounts
  virtual std::optional<StoredAccount> findAccount(std::string_view id) = 0;
  virtual std::optional<StoredAccount> findAccountBy(AccountIdentity identity, std::string_view value) = 0;
  // Creates the account; false (nothing stored) when its id or one of its identities is taken.
  virtual bool createAccount(const StoredAccount& account) = 0;
  virtual void setPasswordHash(std::string_view accountId, std::string_view passwordHash) = 0;
  // Gives the social id to this account, taking it from any account that held it.
  virtual void moveSocialId(std::string_view accountId, std::string_view socialId) = 0;
  // False (nothing changed) when another account already has that display name.
  virtual bool setDisplayName(std::string_view accountId, std::string_view displayName) = 0;

  // User data and statistics
  // The values of the given keys (all keys when none are given); absent keys are left out.
  virtual std::map<std::string, std::string> readUserData(std::string_view accountId,
                                                          const std::vector<std::string>& keys) = 0;
  virtual void writePlayerData(const PlayerDataWrite& write) = 0;
  virtual std::map<std::string, std::int64_t> readStatistics(std::string_view accountId) = 0;

  // Leaderboards: ranked by value, highest first, ties by account id.
  virtual std::vector<LeaderboardEntry> leaderboardTop(std::string_view statistic, std::int64_t start,
                                                       std::int64_t count) = 0;
  // Up to count entries with the account near the middle; empty when it has no value.
  virtual std::vector<LeaderboardEntry> leaderboardAround(std::string_view statistic,
                                                          std::string_view accountId, std::int64_t count) = 0;

  // Friends: one-directional, listed in the order they were added.
  virtual bool addFriend(std::string_view accountId, std::string_view friendId) = 0;
  virtual bool removeFriend(std::string_view accountId, std::string_view friendId) = 0;
  virtual std::vector<FriendEntry> listFriends(std::string_view accountId) = 0;

  // Session tickets
  virtual void storeSession(const SecretRecord& session) = 0;
  // The account of an unexpired session with this ticket hash.
  virtual std::optional<std::string> findSession(std::string_view hash, std::int64_t now) = 0;
  virtual void deleteSessionsOf(std::string_view accountId) = 0;
  virtual void deleteExpired(std::int64_t now) = 0;

  // Recovery codes: each is used once.
  virtual void storeRecoveryCode(const SecretRecord& code) = 0;
  // Removes the code and returns its account when it exists and has not expired.
  virtual std::optional<std::string> takeRecoveryCode(std::string_view hash, std::int64_t now) = 0;
};

// Whether a storage setting names a PostgreSQL database rather than the SQLite file.
inline bool namesPostgres(std::string_view storage) {
  return storage.starts_with("postgresql://") || storage.starts_with("postgres://");
}

}  // namespace server
