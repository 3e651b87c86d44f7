#include "server/storage/sqlite_migrations.h"

#include <string>

#include "server/storage/sqlite_connection.h"
#include "server/storage/storage.h"

namespace server {

namespace {

constexpr std::string_view kAccounts = R"sql(
CREATE TABLE accounts (
  id TEXT PRIMARY KEY,
  custom_id TEXT UNIQUE,
  email TEXT UNIQUE,
  password_hash TEXT,
  social_id TEXT UNIQUE,
  display_name TEXT UNIQUE,
  created_at INTEGER NOT NULL
);
CREATE TABLE sessions (
  ticket_hash TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id),
  expires_at INTEGER NOT NULL
);
CREATE INDEX sessions_by_account ON sessions(account_id);
)sql";

constexpr std::string_view kPlayerData = R"sql(
CREATE TABLE user_data (
  account_id TEXT NOT NULL REFERENCES accounts(id),
  key TEXT NOT NULL,
  value TEXT NOT NULL,
  PRIMARY KEY (account_id, key)
) WITHOUT ROWID;
CREATE TABLE statistics (
  account_id TEXT NOT NULL REFERENCES accounts(id),
  name TEXT NOT NULL,
  value INTEGER NOT NULL,
  PRIMARY KEY (account_id, name)
) WITHOUT ROWID;
CREATE INDEX statistics_rank ON statistics(name, value DESC, account_id);
CREATE TABLE friends (
  account_id TEXT NOT NULL REFERENCES accounts(id),
  friend_id TEXT NOT NULL REFERENCES accounts(id),
  UNIQUE (account_id, friend_id)
);
)sql";

constexpr std::string_view kRecoveryCodes = R"sql(
CREATE TABLE recovery_codes (
  code_hash TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id),
  expires_at INTEGER NOT NULL
);
)sql";

// Every sign-in purges expired sessions; without an index on the expiry that
// purge scans every stored session.
constexpr std::string_view kSessionExpiry = R"sql(
CREATE INDEX sessions_by_expiry ON sessions(expires_at);
CREATE INDEX recovery_codes_by_expiry ON recovery_codes(expires_at);
)sql";

}  // namespace

const std::vector<SchemaMigration>& schemaMigrations() {
  static const std::vector<SchemaMigration> migrations = {
      {1, kAccounts},
      {2, kPlayerData},
      {3, kRecoveryCodes},
      {4, kSessionExpiry},
  };
  return migrations;
}

int schemaVersion(SqliteConnection& connection) {
  connection.execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
  auto statement = connection.prepare("SELECT MAX(version) FROM schema_version");
  return statement.step() ? static_cast<int>(statement.integer(0)) : 0;
}

void migrateSchema(SqliteConnection& connection) {
  const int current = schemaVersion(connection);
  const int newest = schemaMigrations().back().version;
  if (current > newest) {
    throw StorageError("the data file has schema version " + std::to_string(current) +
                       " but this server knows only up to " + std::to_string(newest));
  }
  for (const SchemaMigration& migration : schemaMigrations()) {
    if (migration.version <= current) continue;
    SqliteConnection::Transaction transaction(connection);
    connection.execute(migration.sql);
    connection.prepare("INSERT INTO schema_version (version) VALUES (?)")
        .bind(1, static_cast<std::int64_t>(migration.version))
        .run();
    transaction.commit();
  }
}

}  // namespace server
