/*
 * Chooses the storage backend from one setting and words that choice for the log. Both functions
 * branch on namesPostgres, so a setting that is not a PostgreSQL address, whatever it says, means
 * the SQLite file in dataDir.
 */
#include "server/storage/storage_opener.h"

#include <libpq-fe.h>

#include "server/storage/postgres_storage.h"
#include "server/storage/sqlite_storage.h"

namespace server {

std::unique_ptr<Storage> openStorage(std::string_view storage, const std::filesystem::path& dataDir,
                                     std::size_t connections) {
  if (namesPostgres(storage)) return std::make_unique<PostgresStorage>(std::string(storage), connections);
  return std::make_unique<SqliteStorage>(dataDir);
}

std::string describeStorage(std::string_view storage, const std::filesystem::path& dataDir) {
  if (!namesPostgres(storage)) return "SQLite in " + (dataDir / SqliteStorage::kFileName).string();
  char* error = nullptr;
  // Parsing opens no connection. On failure libpq returns null and may allocate a message, which
  // is freed unread and kept out of the returned text.
  PQconninfoOption* options = PQconninfoParse(std::string(storage).c_str(), &error);
  PQfreemem(error);
  if (options == nullptr) return "PostgreSQL (an address libpq cannot read)";
  std::string host = "local socket", port, database;
  for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
    // Options the address leaves out have a null value, so the defaults above stand.
    if (option->val == nullptr) continue;
    const std::string_view keyword = option->keyword;
    if (keyword == "host") host = option->val;
    if (keyword == "port") port = option->val;
    if (keyword == "dbname") database = option->val;
  }
  PQconninfoFree(options);
  return "PostgreSQL database \"" + database + "\" on " + host + (port.empty() ? "" : ":" + port);
}

}  // namespace server
