#include "server/storage/schema_migrations.h"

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

// PostgreSQL's INTEGER has 32 bits where SQLite's has 64, hence BIGINT; account ids compare byte by
// byte ("C") so that leaderboard ties rank as they do in SQLite, whatever the database's locale.
constexpr std::string_view kAccountsPostgres = R"sql(
CREATE TABLE accounts (
  id TEXT COLLATE "C" PRIMARY KEY,
  custom_id TEXT UNIQUE,
  email TEXT UNIQUE,
  password_hash TEXT,
  social_id TEXT UNIQUE,
  display_name TEXT UNIQUE,
  created_at BIGINT NOT NULL
);
CREATE TABLE sessions (
  ticket_hash TEXT PRIMARY KEY,
  account_id TEXT COLLATE "C" NOT NULL REFERENCES accounts(id),
  expires_at BIGINT NOT NULL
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

// SQLite lists friends in rowid order; PostgreSQL has no rowid, so the order they were added in
// is a column of its own.
constexpr std::string_view kPlayerDataPostgres = R"sql(
CREATE TABLE user_data (
  account_id TEXT COLLATE "C" NOT NULL REFERENCES accounts(id),
  key TEXT NOT NULL,
  value TEXT NOT NULL,
  PRIMARY KEY (account_id, key)
);
CREATE TABLE statistics (
  account_id TEXT COLLATE "C" NOT NULL REFERENCES accounts(id),
  name TEXT NOT NULL,
  value BIGINT NOT NULL,
  PRIMARY KEY (account_id, name)
);
CREATE INDEX statistics_rank ON statistics(name, value DESC, account_id);
CREATE TABLE friends (
  added BIGINT GENERATED ALWAYS AS IDENTITY,
  account_id TEXT COLLATE "C" NOT NULL REFERENCES accounts(id),
  friend_id TEXT COLLATE "C" NOT NULL REFERENCES accounts(id),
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

constexpr std::string_view kRecoveryCodesPostgres = R"sql(
CREATE TABLE recovery_codes (
  code_hash TEXT PRIMARY KEY,
  account_id TEXT COLLATE "C" NOT NULL REFERENCES accounts(id),
  expires_at BIGINT NOT NULL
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
      {1, kAccounts, kAccountsPostgres},
      {2, kPlayerData, kPlayerDataPostgres},
      {3, kRecoveryCodes, kRecoveryCodesPostgres},
      {4, kSessionExpiry, kSessionExpiry},
  };
  return migrations;
}

}  // namespace server
