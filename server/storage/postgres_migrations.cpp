/*
 * Brings a database up to the last entry of schemaMigrations(), using schema_version as the record
 * of what has been applied. Every step takes the advisory lock first and reads the version only
 * afterwards, so a node that had to wait sees what the previous holder committed. The lock belongs
 * to the transaction and ends with its commit or rollback.
 */
#include "server/storage/postgres_migrations.h"

#include <string>

#include "server/storage/postgres_connection.h"

namespace server {

namespace {

// Any fixed number names the lock; this one spells "ludo".
constexpr std::string_view kTakeMigrationLock = "SELECT pg_advisory_xact_lock(1819632751)";

int recordedVersion(PostgresConnection& connection) {
  const PostgresResult result = connection.run("SELECT COALESCE(MAX(version), 0) FROM schema_version");
  return static_cast<int>(result.integer(0, 0));
}

}  // namespace

int postgresSchemaVersion(PostgresConnection& connection) {
  connection.execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
  return recordedVersion(connection);
}

void migratePostgresSchema(PostgresConnection& connection) {
  {
    // Creation needs the lock too: two sessions running CREATE TABLE IF NOT EXISTS at once can
    // still collide.
    PostgresConnection::Transaction transaction(connection);
    connection.run(kTakeMigrationLock);
    connection.execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    transaction.commit();
  }
  const int newest = schemaMigrations().back().version;
  for (const SchemaMigration& migration : schemaMigrations()) {
    PostgresConnection::Transaction transaction(connection);
    connection.run(kTakeMigrationLock);
    const int current = recordedVersion(connection);
    if (current > newest) {
      throw StorageError("the database has schema version " + std::to_string(current) +
                         " but this server knows only up to " + std::to_string(newest));
    }
    // With the database at 3 and migrations 1 to 5, the first three roll back here unused and 4
    // and 5 run.
    if (migration.version <= current) continue;
    // Schema change and version row commit together, so a failure leaves neither.
    connection.execute(migration.postgres);
    connection.run("INSERT INTO schema_version (version) VALUES ($1)", {std::to_string(migration.version)});
    transaction.commit();
  }
}

}  // namespace server
