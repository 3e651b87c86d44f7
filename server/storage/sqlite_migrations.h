#pragma once

#include "server/storage/schema_migrations.h"

namespace server {

class SqliteConnection;

// The version recorded in the file's schema_version table (0 for a new file).
int schemaVersion(SqliteConnection& connection);

// Applies the migrations newer than the file's version, each in its own transaction.
// Throws StorageError for a file written by a newer server.
void migrateSchema(SqliteConnection& connection);

}  // namespace server
