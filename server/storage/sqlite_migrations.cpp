/*
 * Brings a SQLite database up to the newest schema by running, in order, the steps above the
 * highest version recorded in it.
 */
#include "server/storage/sqlite_migrations.h"

#include <string>

#include "server/storage/sqlite_connection.h"
#include "server/storage/storage.h"

namespace server {

int schemaVersion(SqliteConnection& connection) {
  connection.execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
  // MAX over an empty table yields one NULL row, which reads as 0.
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
    // The step's tables and its version row commit together, so a failed step is retried whole at
    // the next open. A file at version 2 runs 3, then 4.
    SqliteConnection::Transaction transaction(connection);
    connection.execute(migration.sqlite);
    connection.prepare("INSERT INTO schema_version (version) VALUES (?)")
        .bind(1, static_cast<std::int64_t>(migration.version))
        .run();
    transaction.commit();
  }
}

}  // namespace server
