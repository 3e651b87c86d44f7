#include "server/storage/postgres_storage.h"

#include <algorithm>
#include <type_traits>

#include "server/storage/account_columns.h"
#include "server/storage/postgres_migrations.h"

namespace server {

namespace {

constexpr int kAttempts = 5;
constexpr std::string_view kUniqueViolation = "23505";

std::string number(std::int64_t value) { return std::to_string(value); }

std::optional<StoredAccount> readAccount(const PostgresResult& result) {
  if (result.rows() == 0) return std::nullopt;
  return StoredAccount{result.text(0, 0), result.text(0, 1), result.text(0, 2),   result.text(0, 3),
                       result.text(0, 4), result.text(0, 5), result.integer(0, 6)};
}

// Whether a failed call may run again from the start: when PostgreSQL gave its transaction up for
// another one (a serialization failure, a deadlock, or the state named by alsoRetry), or when the
// connection was lost and running the call twice does no harm.
bool worthRetrying(const PostgresError& error, PostgresConnection& db, bool repeatable,
                   std::string_view alsoRetry) {
  const std::string& state = error.sqlState();
  if (state.empty()) return repeatable && !db.usable();
  return state == "40001" || state == "40P01" || (!alsoRetry.empty() && state == alsoRetry);
}

// A lost connection is found when a call fails on it (a server restart, a network cut); a
// repeatable call then runs once more on a fresh one, so that nodes ride out a restart of
// PostgreSQL without failing requests.
struct CallPolicy {
  bool repeatable;                  // reads, and writes that leave the same state when run twice
  std::string_view begin;           // the statement that opens the call's transaction; empty: none
  std::string_view alsoRetry = {};  // a further SQLSTATE that makes a transaction run again
};

template <class Body>
auto onPool(PostgresPool& pool, const CallPolicy& policy, Body&& body) {
  for (int attempt = 1;; ++attempt) {
    auto db = pool.acquire();
    try {
      if (policy.begin.empty()) return body(*db);
      PostgresConnection::Transaction transaction(*db, policy.begin);
      if constexpr (std::is_void_v<decltype(body(*db))>) {
        body(*db);
        transaction.commit();
        return;
      } else {
        auto result = body(*db);
        transaction.commit();
        return result;
      }
    } catch (const PostgresError& error) {
      if (attempt == kAttempts || !worthRetrying(error, *db, policy.repeatable, policy.alsoRetry)) throw;
    }
  }
}

constexpr CallPolicy kRepeatable{true, ""};
constexpr CallPolicy kSnapshotRead{true, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"};
constexpr CallPolicy kRepeatableTransaction{true, "BEGIN"};
constexpr CallPolicy kOnceOnly{false, ""};

std::vector<LeaderboardEntry> rankedRange(PostgresConnection& db, std::string_view statistic,
                                          std::int64_t start, std::int64_t count) {
  const PostgresResult result = db.run(
      "SELECT s.account_id, COALESCE(a.display_name, ''), s.value FROM statistics s "
      "JOIN accounts a ON a.id = s.account_id WHERE s.name = $1 "
      "ORDER BY s.value DESC, s.account_id ASC LIMIT $2 OFFSET $3",
      {std::string(statistic), number(count), number(start)});
  std::vector<LeaderboardEntry> entries;
  for (int row = 0; row < result.rows(); ++row) {
    entries.push_back({result.text(row, 0), result.text(row, 1), start + row, result.integer(row, 2)});
  }
  return entries;
}

}  // namespace

PostgresStorage::PostgresStorage(const std::string& conninfo, std::size_t connections)
    : pool_(conninfo, connections) {
  auto db = pool_.acquire();
  migratePostgresSchema(*db);
}

// ---- Accounts ----

std::optional<StoredAccount> PostgresStorage::findAccount(std::string_view id) {
  return onPool(pool_, kRepeatable, [&](PostgresConnection& db) {
    return readAccount(db.run(std::string(kAccountColumns) + "WHERE id = $1", {std::string(id)}));
  });
}

std::optional<StoredAccount> PostgresStorage::findAccountBy(AccountIdentity identity, std::string_view value) {
  const std::string sql = std::string(kAccountColumns) + "WHERE " + std::string(identityColumn(identity)) + " = $1";
  return onPool(pool_, kRepeatable, [&](PostgresConnection& db) { return readAccount(db.run(sql, {std::string(value)})); });
}

// Run twice, a creation that reached the database would report its own account as taken: it is
// never repeated, and a lost connection fails the request instead.
bool PostgresStorage::createAccount(const StoredAccount& account) {
  return onPool(pool_, kOnceOnly, [&](PostgresConnection& db) {
    return db.run("INSERT INTO accounts (id, custom_id, email, password_hash, social_id, display_name, "
                  "created_at) VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING",
                  {account.id, orNull(account.customId), orNull(account.email), orNull(account.passwordHash),
                   orNull(account.socialId), orNull(account.displayName), number(account.createdAt)})
               .changes() > 0;
  });
}

void PostgresStorage::setPasswordHash(std::string_view accountId, std::string_view passwordHash) {
  onPool(pool_, kRepeatable, [&](PostgresConnection& db) {
    db.run("UPDATE accounts SET password_hash = $2 WHERE id = $1", {std::string(accountId), std::string(passwordHash)});
  });
}

// Two moves of one social id at once both clear it and then both set it; the unique index stops
// the second, which runs again and takes it from the first.
void PostgresStorage::moveSocialId(std::string_view accountId, std::string_view socialId) {
  const CallPolicy policy{true, "BEGIN", kUniqueViolation};
  onPool(pool_, policy, [&](PostgresConnection& db) {
    db.run("UPDATE accounts SET social_id = NULL WHERE social_id = $1 AND id <> $2",
           {std::string(socialId), std::string(accountId)});
    db.run("UPDATE accounts SET social_id = $1 WHERE id = $2", {std::string(socialId), std::string(accountId)});
  });
}

bool PostgresStorage::setDisplayName(std::string_view accountId, std::string_view displayName) {
  return onPool(pool_, kRepeatable, [&](PostgresConnection& db) {
    try {
      return db.run("UPDATE accounts SET display_name = $2 WHERE id = $1",
                    {std::string(accountId), std::string(displayName)})
                 .changes() > 0;
    } catch (const PostgresError& error) {
      if (error.sqlState() == kUniqueViolation) return false;
      throw;
    }
  });
}

// ---- User data and statistics ----

std::map<std::string, std::string> PostgresStorage::readUserData(std::string_view accountId,
                                                                 const std::vector<std::string>& keys) {
  if (keys.empty()) {
    return onPool(pool_, kRepeatable, [&](PostgresConnection& db) {
      std::map<std::string, std::string> values;
      const PostgresResult result =
          db.run("SELECT key, value FROM user_data WHERE account_id = $1", {std::string(accountId)});
      for (int row = 0; row < result.rows(); ++row) values.emplace(result.text(row, 0), result.text(row, 1));
      return values;
    });
  }
  return onPool(pool_, kSnapshotRead, [&](PostgresConnection& db) {
    std::map<std::string, std::string> values;
    for (const std::string& key : keys) {
      const PostgresResult result = db.run("SELECT value FROM user_data WHERE account_id = $1 AND key = $2",
                                           {std::string(accountId), key});
      if (result.rows() > 0) values.emplace(key, result.text(0, 0));
    }
    return values;
  });
}

void PostgresStorage::writePlayerData(const PlayerDataWrite& write) {
  onPool(pool_, kRepeatableTransaction, [&](PostgresConnection& db) {
    for (const auto& [key, text] : write.values) {
      db.run("INSERT INTO user_data (account_id, key, value) VALUES ($1, $2, $3) "
             "ON CONFLICT (account_id, key) DO UPDATE SET value = excluded.value",
             {write.accountId, key, text});
    }
    for (const auto& [name, value] : write.statistics) {
      db.run("INSERT INTO statistics (account_id, name, value) VALUES ($1, $2, $3) "
             "ON CONFLICT (account_id, name) DO UPDATE SET value = excluded.value",
             {write.accountId, name, number(value)});
    }
  });
}

std::map<std::string, std::int64_t> PostgresStorage::readStatistics(std::string_view accountId) {
  return onPool(pool_, kRepeatable, [&](PostgresConnection& db) {
    const PostgresResult result =
        db.run("SELECT name, value FROM statistics WHERE account_id = $1", {std::string(accountId)});
    std::map<std::string, std::int64_t> statistics;
    for (int row = 0; row < result.rows(); ++row) statistics.emplace(result.text(row, 0), result.integer(row, 1));
    return statistics;
  });
}

// ---- Leaderboards ----

std::vector<LeaderboardEntry> PostgresStorage::leaderboardTop(std::string_view statistic, std::int64_t start,
                                                              std::int64_t count) {
  return onPool(pool_, kRepeatable, [&](PostgresConnection& db) { return rankedRange(db, statistic, start, count); });
}

// The window puts floor((count - 1) / 2) entries before the account, and is shifted at either
// end of the board so that it stays full while there are enough entries. One snapshot serves the
// rank, the size and the page, so that writes in between cannot shift the window.
std::vector<LeaderboardEntry> PostgresStorage::leaderboardAround(std::string_view statistic,
                                                                 std::string_view accountId,
                                                                 std::int64_t count) {
  return onPool(pool_, kSnapshotRead, [&](PostgresConnection& db) -> std::vector<LeaderboardEntry> {
    const PostgresResult own = db.run("SELECT value FROM statistics WHERE name = $1 AND account_id = $2",
                                      {std::string(statistic), std::string(accountId)});
    if (own.rows() == 0) return {};
    const std::int64_t value = own.integer(0, 0);
    const PostgresResult ahead = db.run(
        "SELECT COUNT(*) FROM statistics WHERE name = $1 AND "
        "(value > $2 OR (value = $2 AND account_id < $3))",
        {std::string(statistic), number(value), std::string(accountId)});
    const std::int64_t rank = ahead.integer(0, 0);
    const PostgresResult total = db.run("SELECT COUNT(*) FROM statistics WHERE name = $1", {std::string(statistic)});
    const std::int64_t size = total.integer(0, 0);
    const std::int64_t start =
        std::clamp(rank - (count - 1) / 2, std::int64_t{0}, std::max<std::int64_t>(0, size - count));
    return rankedRange(db, statistic, start, count);
  });
}

// ---- Friends ----

// Adding and removing answer whether they changed anything; run twice, the second run would
// answer for the first, so they are not repeated.
bool PostgresStorage::addFriend(std::string_view accountId, std::string_view friendId) {
  return onPool(pool_, kOnceOnly, [&](PostgresConnection& db) {
    return db.run("INSERT INTO friends (account_id, friend_id) VALUES ($1, $2) ON CONFLICT DO NOTHING",
                  {std::string(accountId), std::string(friendId)})
               .changes() > 0;
  });
}

bool PostgresStorage::removeFriend(std::string_view accountId, std::string_view friendId) {
  return onPool(pool_, kOnceOnly, [&](PostgresConnection& db) {
    return db.run("DELETE FROM friends WHERE account_id = $1 AND friend_id = $2",
                  {std::string(accountId), std::string(friendId)})
               .changes() > 0;
  });
}

std::vector<FriendEntry> PostgresStorage::listFriends(std::string_view accountId) {
  return onPool(pool_, kRepeatable, [&](PostgresConnection& db) {
    const PostgresResult result = db.run(
        "SELECT f.friend_id, COALESCE(a.display_name, '') FROM friends f "
        "JOIN accounts a ON a.id = f.friend_id WHERE f.account_id = $1 ORDER BY f.added",
        {std::string(accountId)});
    std::vector<FriendEntry> friends;
    for (int row = 0; row < result.rows(); ++row) friends.push_back({result.text(row, 0), result.text(row, 1)});
    return friends;
  });
}

// ---- Sessions and recovery codes ----

void PostgresStorage::storeSession(const SecretRecord& session) {
  onPool(pool_, kOnceOnly, [&](PostgresConnection& db) {
    db.run("INSERT INTO sessions (ticket_hash, account_id, expires_at) VALUES ($1, $2, $3)",
           {session.hash, session.accountId, number(session.expiresAt)});
  });
}

std::optional<std::string> PostgresStorage::findSession(std::string_view hash, std::int64_t now) {
  return onPool(pool_, kRepeatable, [&](PostgresConnection& db) -> std::optional<std::string> {
    const PostgresResult result = db.run(
        "SELECT account_id FROM sessions WHERE ticket_hash = $1 AND expires_at > $2", {std::string(hash), number(now)});
    if (result.rows() == 0) return std::nullopt;
    return result.text(0, 0);
  });
}

void PostgresStorage::deleteSessionsOf(std::string_view accountId) {
  onPool(pool_, kRepeatable, [&](PostgresConnection& db) {
    db.run("DELETE FROM sessions WHERE account_id = $1", {std::string(accountId)});
  });
}

void PostgresStorage::deleteExpired(std::int64_t now) {
  onPool(pool_, kRepeatableTransaction, [&](PostgresConnection& db) {
    db.run("DELETE FROM sessions WHERE expires_at <= $1", {number(now)});
    db.run("DELETE FROM recovery_codes WHERE expires_at <= $1", {number(now)});
  });
}

void PostgresStorage::storeRecoveryCode(const SecretRecord& code) {
  onPool(pool_, kOnceOnly, [&](PostgresConnection& db) {
    db.run("INSERT INTO recovery_codes (code_hash, account_id, expires_at) VALUES ($1, $2, $3)",
           {code.hash, code.accountId, number(code.expiresAt)});
  });
}

// One statement removes the code and reads it, so that two nodes taking the same code at once
// cannot both get its account; it is never repeated, since a second run finds the code gone.
std::optional<std::string> PostgresStorage::takeRecoveryCode(std::string_view hash, std::int64_t now) {
  return onPool(pool_, kOnceOnly, [&](PostgresConnection& db) -> std::optional<std::string> {
    const PostgresResult result =
        db.run("DELETE FROM recovery_codes WHERE code_hash = $1 RETURNING account_id, expires_at", {std::string(hash)});
    if (result.rows() == 0 || result.integer(0, 1) <= now) return std::nullopt;
    return result.text(0, 0);
  });
}

}  // namespace server
