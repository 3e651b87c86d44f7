#pragma once

#include "server/storage/schema_migrations.h"

namespace server {

class PostgresConnection;

// The version recorded in the database's schema_version table (0 for a new database).
int postgresSchemaVersion(PostgresConnection& connection);

// Applies the migrations newer than the database's version, each in its own transaction. Nodes
// starting together take turns: the first migrates, the others find the work done. Throws
// StorageError for a database written by a newer server.
void migratePostgresSchema(PostgresConnection& connection);

}  // namespace server
