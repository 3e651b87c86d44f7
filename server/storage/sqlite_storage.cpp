/*
 * Stores accounts, player data, leaderboards, friends, sessions and recovery codes in one SQLite
 * database. The constructors open and migrate it, or copy an already migrated one in memory. Each
 * storage call then locks mutex_, borrows kept statements from db_, and copies the results out
 * before returning. The lock is declared first, so statements are reset and open transactions
 * rolled back before it is released. Calls that change several rows as a unit use a Transaction.
 */
#include "server/storage/sqlite_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "server/storage/account_columns.h"
#include "server/storage/sqlite_migrations.h"

namespace server {

namespace {

// The database holds password hashes and session hashes: it is created readable by its owner only
// whatever the umask, and SQLite gives its journal files the same mode. A folder made here is the
// owner's only too; an existing one and an existing database keep the modes the operator gave.
std::filesystem::path prepareFile(const std::filesystem::path& dataDir) {
  std::error_code ec;
  // create_directories returns true only when it made the folder, so the mode of an existing one
  // is not touched.
  if (std::filesystem::create_directories(dataDir, ec)) ::chmod(dataDir.c_str(), 0700);
  if (ec) throw StorageError("cannot create " + dataDir.string() + ": " + ec.message());
  const std::filesystem::path file = dataDir / SqliteStorage::kFileName;
  // O_EXCL fails on an existing file, so only a file made here gets its mode set. SQLite then
  // opens the empty file as a new database.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::fchmod(fd, 0600);
    ::close(fd);
  }
  return file;
}

// Columns are read by position, so the SELECT must list them in the field order of StoredAccount.
// A NULL identity comes back as empty text.
std::optional<StoredAccount> readAccount(SqliteStatement& statement) {
  if (!statement.step()) return std::nullopt;
  return StoredAccount{statement.text(0), statement.text(1), statement.text(2),   statement.text(3),
                       statement.text(4), statement.text(5), statement.integer(6)};
}

}  // namespace

SqliteStorage::SqliteStorage(const std::filesystem::path& dataDir) : db_(prepareFile(dataDir)) {
  migrateSchema(db_);
}

// Migrating parses each table's text several times over, a good part of setting up an in-process
// server; a database in memory is instead copied from one migrated once per process, which holds
// the same pages a migration of its own would write.
SqliteStorage::SqliteStorage(InMemory) : db_(SqliteConnection::kInMemory) {
  struct Migrated {
    Migrated() { migrateSchema(db); }
    SqliteConnection db{SqliteConnection::kInMemory};
  };
  static Migrated migrated;
  db_.copyFrom(migrated.db);
}

// ---- Accounts ----

std::optional<StoredAccount> SqliteStorage::findAccount(std::string_view id) {
  std::lock_guard lock(mutex_);
  auto statement = db_.kept(std::string(kAccountColumns) + "WHERE id = ?1");
  statement.bind(1, id);
  return readAccount(statement);
}

std::optional<StoredAccount> SqliteStorage::findAccountBy(AccountIdentity identity, std::string_view value) {
  std::lock_guard lock(mutex_);
  // A column name cannot be a bound parameter, so it becomes part of the text, and each identity
  // column gets a kept statement of its own.
  auto statement =
      db_.kept(std::string(kAccountColumns) + "WHERE " + std::string(identityColumn(identity)) + " = ?1");
  statement.bind(1, value);
  return readAccount(statement);
}

bool SqliteStorage::createAccount(const StoredAccount& account) {
  std::lock_guard lock(mutex_);
  auto statement = db_.kept(
      "INSERT INTO accounts (id, custom_id, email, password_hash, social_id, display_name, "
      "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT DO NOTHING");
  // Empty identities are stored as NULL because UNIQUE admits many NULLs but one empty text: two
  // accounts without an email can coexist.
  statement.bind(1, account.id)
      .bindOptional(2, account.customId)
      .bindOptional(3, account.email)
      .bindOptional(4, account.passwordHash)
      .bindOptional(5, account.socialId)
      .bindOptional(6, account.displayName)
      .bind(7, account.createdAt)
      .run();
  // A clash on the id or on a unique identity inserts nothing, which leaves the count at 0 and
  // returns false.
  return statement.changes() > 0;
}

// An unknown account matches no row and raises no error.
void SqliteStorage::setPasswordHash(std::string_view accountId, std::string_view passwordHash) {
  std::lock_guard lock(mutex_);
  db_.kept("UPDATE accounts SET password_hash = ?2 WHERE id = ?1")
      .bind(1, accountId)
      .bind(2, passwordHash)
      .run();
}

void SqliteStorage::moveSocialId(std::string_view accountId, std::string_view socialId) {
  std::lock_guard lock(mutex_);
  SqliteConnection::Transaction transaction(db_);
  // The old holder must let go first, since social_id is UNIQUE. Moving s1 from A to B sets A to
  // NULL, then B to s1; the transaction keeps a failure between the two from leaving s1 with
  // nobody.
  db_.kept("UPDATE accounts SET social_id = NULL WHERE social_id = ?1 AND id <> ?2")
      .bind(1, socialId)
      .bind(2, accountId)
      .run();
  db_.kept("UPDATE accounts SET social_id = ?1 WHERE id = ?2").bind(1, socialId).bind(2, accountId).run();
  transaction.commit();
}

bool SqliteStorage::setDisplayName(std::string_view accountId, std::string_view displayName) {
  std::lock_guard lock(mutex_);
  // OR IGNORE skips the row when another account has the name, so a taken name and an unknown
  // account both return false. Setting the account's current name again still counts as a change
  // and returns true.
  auto statement = db_.kept("UPDATE OR IGNORE accounts SET display_name = ?2 WHERE id = ?1");
  statement.bind(1, accountId).bind(2, displayName).run();
  return statement.changes() > 0;
}

// ---- User data and statistics ----

std::map<std::string, std::string> SqliteStorage::readUserData(std::string_view accountId,
                                                               const std::vector<std::string>& keys) {
  std::lock_guard lock(mutex_);
  std::map<std::string, std::string> values;
  // No keys means every entry of the account; otherwise keys without a stored value are left out
  // of the result.
  if (keys.empty()) {
    auto statement = db_.kept("SELECT key, value FROM user_data WHERE account_id = ?1");
    statement.bind(1, accountId);
    while (statement.step()) values.emplace(statement.text(0), statement.text(1));
    return values;
  }
  auto statement = db_.kept("SELECT value FROM user_data WHERE account_id = ?1 AND key = ?2");
  for (const std::string& key : keys) {
    // The same statement serves every key, so the previous run must end before new values are
    // bound.
    statement.reset();
    statement.bind(1, accountId).bind(2, key);
    if (statement.step()) values.emplace(key, statement.text(0));
  }
  return values;
}

void SqliteStorage::writePlayerData(const PlayerDataWrite& write) {
  std::lock_guard lock(mutex_);
  // All values and statistics are stored or none: a throw on the way out rolls back the rows
  // already written.
  SqliteConnection::Transaction transaction(db_);
  auto value = db_.kept(
      "INSERT INTO user_data (account_id, key, value) VALUES (?1, ?2, ?3) "
      "ON CONFLICT (account_id, key) DO UPDATE SET value = excluded.value");
  for (const auto& [key, text] : write.values) {
    value.reset();
    value.bind(1, write.accountId).bind(2, key).bind(3, text).run();
  }
  // The new number replaces the stored one and is not added to it: writing 3 over 5 leaves 3.
  auto statistic = db_.kept(
      "INSERT INTO statistics (account_id, name, value) VALUES (?1, ?2, ?3) "
      "ON CONFLICT (account_id, name) DO UPDATE SET value = excluded.value");
  for (const auto& [name, number] : write.statistics) {
    statistic.reset();
    statistic.bind(1, write.accountId).bind(2, name).bind(3, number).run();
  }
  transaction.commit();
}

std::map<std::string, std::int64_t> SqliteStorage::readStatistics(std::string_view accountId) {
  std::lock_guard lock(mutex_);
  std::map<std::string, std::int64_t> statistics;
  auto statement = db_.kept("SELECT name, value FROM statistics WHERE account_id = ?1");
  statement.bind(1, accountId);
  while (statement.step()) statistics.emplace(statement.text(0), statement.integer(1));
  return statistics;
}

// ---- Leaderboards ----

std::vector<LeaderboardEntry> SqliteStorage::rankedRange(std::string_view statistic, std::int64_t start,
                                                         std::int64_t count) {
  // The caller holds mutex_. Equal values rank by account id, which gives every row a fixed place
  // and lets consecutive ranges meet without overlap.
  auto statement = db_.kept(
      "SELECT s.account_id, COALESCE(a.display_name, ''), s.value FROM statistics s "
      "JOIN accounts a ON a.id = s.account_id WHERE s.name = ?1 "
      "ORDER BY s.value DESC, s.account_id ASC LIMIT ?2 OFFSET ?3");
  statement.bind(1, statistic).bind(2, count).bind(3, start);
  std::vector<LeaderboardEntry> entries;
  while (statement.step()) {
    // Positions count from 0 across the whole board: with start 10, the third row gets 12.
    const auto position = start + static_cast<std::int64_t>(entries.size());
    entries.push_back({statement.text(0), statement.text(1), position, statement.integer(2)});
  }
  return entries;
}

std::vector<LeaderboardEntry> SqliteStorage::leaderboardTop(std::string_view statistic, std::int64_t start,
                                                            std::int64_t count) {
  std::lock_guard lock(mutex_);
  return rankedRange(statistic, start, count);
}

// The window puts floor((count - 1) / 2) entries before the account, and is shifted at either
// end of the board so that it stays full while there are enough entries.
std::vector<LeaderboardEntry> SqliteStorage::leaderboardAround(std::string_view statistic,
                                                               std::string_view accountId,
                                                               std::int64_t count) {
  // The lock is held over all the queries, so no other call on this object can shift the ranks
  // between them.
  std::lock_guard lock(mutex_);
  auto own = db_.kept("SELECT value FROM statistics WHERE name = ?1 AND account_id = ?2");
  own.bind(1, statistic).bind(2, accountId);
  // An account without a value for this statistic has no place on the board, so the result is
  // empty.
  if (!own.step()) return {};
  const std::int64_t value = own.integer(0);

  // Counts the entries ahead of the account, which is its 0-based rank. The condition must mirror
  // the ORDER BY in rankedRange, or the window would miss the account's real position.
  auto ahead = db_.kept(
      "SELECT COUNT(*) FROM statistics WHERE name = ?1 AND "
      "(value > ?2 OR (value = ?2 AND account_id < ?3))");
  ahead.bind(1, statistic).bind(2, value).bind(3, accountId);
  ahead.step();
  const std::int64_t rank = ahead.integer(0);

  auto total = db_.kept("SELECT COUNT(*) FROM statistics WHERE name = ?1");
  total.bind(1, statistic);
  total.step();
  const std::int64_t size = total.integer(0);

  // With 10 entries and count 5, rank 4 starts at 2, rank 0 gives -2 and is raised to 0, and rank
  // 9 gives 7 and is lowered to 5. The inner max keeps the upper bound from going below 0 on a
  // board smaller than count, where clamp would be undefined.
  const std::int64_t start =
      std::clamp(rank - (count - 1) / 2, std::int64_t{0}, std::max<std::int64_t>(0, size - count));
  return rankedRange(statistic, start, count);
}

// ---- Friends ----

bool SqliteStorage::addFriend(std::string_view accountId, std::string_view friendId) {
  std::lock_guard lock(mutex_);
  // The row covers one direction only: the friend's own list does not change. An existing pair
  // returns false, while an unknown account breaks the foreign key and throws, since DO NOTHING
  // covers only uniqueness conflicts.
  auto statement =
      db_.kept("INSERT INTO friends (account_id, friend_id) VALUES (?1, ?2) ON CONFLICT DO NOTHING");
  statement.bind(1, accountId).bind(2, friendId).run();
  return statement.changes() > 0;
}

bool SqliteStorage::removeFriend(std::string_view accountId, std::string_view friendId) {
  std::lock_guard lock(mutex_);
  auto statement = db_.kept("DELETE FROM friends WHERE account_id = ?1 AND friend_id = ?2");
  statement.bind(1, accountId).bind(2, friendId).run();
  return statement.changes() > 0;
}

std::vector<FriendEntry> SqliteStorage::listFriends(std::string_view accountId) {
  std::lock_guard lock(mutex_);
  // The order of adding comes from rowid, so this table must not become WITHOUT ROWID as user_data
  // and statistics are.
  auto statement = db_.kept(
      "SELECT f.friend_id, COALESCE(a.display_name, '') FROM friends f "
      "JOIN accounts a ON a.id = f.friend_id WHERE f.account_id = ?1 ORDER BY f.rowid");
  statement.bind(1, accountId);
  std::vector<FriendEntry> friends;
  while (statement.step()) friends.push_back({statement.text(0), statement.text(1)});
  return friends;
}

// ---- Sessions and recovery codes ----

void SqliteStorage::storeSession(const SecretRecord& session) {
  std::lock_guard lock(mutex_);
  // A plain INSERT: a hash already stored or an unknown account throws StorageError.
  db_.kept("INSERT INTO sessions (ticket_hash, account_id, expires_at) VALUES (?1, ?2, ?3)")
      .bind(1, session.hash)
      .bind(2, session.accountId)
      .bind(3, session.expiresAt)
      .run();
}

std::optional<std::string> SqliteStorage::findSession(std::string_view hash, std::int64_t now) {
  std::lock_guard lock(mutex_);
  // A session ends at the very second of its expiry: one with expires_at 100 is found at 99 but
  // not at 100. deleteExpired uses the matching bound, so it removes no session still found here.
  auto statement = db_.kept("SELECT account_id FROM sessions WHERE ticket_hash = ?1 AND expires_at > ?2");
  statement.bind(1, hash).bind(2, now);
  if (!statement.step()) return std::nullopt;
  return statement.text(0);
}

void SqliteStorage::deleteSessionsOf(std::string_view accountId) {
  std::lock_guard lock(mutex_);
  db_.kept("DELETE FROM sessions WHERE account_id = ?1").bind(1, accountId).run();
}

void SqliteStorage::deleteExpired(std::int64_t now) {
  std::lock_guard lock(mutex_);
  // One transaction covers both tables, so the purge costs a single durable commit.
  SqliteConnection::Transaction transaction(db_);
  db_.kept("DELETE FROM sessions WHERE expires_at <= ?1").bind(1, now).run();
  db_.kept("DELETE FROM recovery_codes WHERE expires_at <= ?1").bind(1, now).run();
  transaction.commit();
}

void SqliteStorage::storeRecoveryCode(const SecretRecord& code) {
  std::lock_guard lock(mutex_);
  db_.kept("INSERT INTO recovery_codes (code_hash, account_id, expires_at) VALUES (?1, ?2, ?3)")
      .bind(1, code.hash)
      .bind(2, code.accountId)
      .bind(3, code.expiresAt)
      .run();
}

std::optional<std::string> SqliteStorage::takeRecoveryCode(std::string_view hash, std::int64_t now) {
  std::lock_guard lock(mutex_);
  // Reading and deleting under one write transaction lets a code be taken once, even with another
  // connection on the same file.
  SqliteConnection::Transaction transaction(db_);
  auto statement = db_.kept("SELECT account_id, expires_at FROM recovery_codes WHERE code_hash = ?1");
  statement.bind(1, hash);
  // The statement is declared after the transaction, so it is reset before the rollback runs.
  if (!statement.step()) return std::nullopt;
  std::string accountId = statement.text(0);
  const bool live = statement.integer(1) > now;
  // Resetting ends the read before the delete; the account id was copied because column text does
  // not outlast the reset.
  statement.reset();
  db_.kept("DELETE FROM recovery_codes WHERE code_hash = ?1").bind(1, hash).run();
  transaction.commit();
  // Checked after the commit so that an expired code is deleted too; returning earlier would roll
  // its deletion back.
  if (!live) return std::nullopt;
  return accountId;
}

}  // namespace server
