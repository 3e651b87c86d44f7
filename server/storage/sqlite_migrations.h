#pragma once

#include <string_view>
#include <vector>

namespace server {

class SqliteConnection;

// One step of the schema; versions run 1, 2, 3, ... in list order.
struct SchemaMigration {
  int version;
  std::string_view sql;
};

// Every migration, oldest first. A released migration is never edited; changes append one.
const std::vector<SchemaMigration>& schemaMigrations();

// The version recorded in the file's schema_version table (0 for a new file).
int schemaVersion(SqliteConnection& connection);

// Applies the migrations newer than the file's version, each in its own transaction.
// Throws StorageError for a file written by a newer server.
void migrateSchema(SqliteConnection& connection);

}  // namespace server
