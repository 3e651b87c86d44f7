/*
 * Opens and configures a SQLite database, then lends out statements and write transactions on it.
 * Statements from kept stay compiled in kept_, each lent to one use at a time, and are finalized
 * before the connection closes. Transaction sends BEGIN, COMMIT and ROLLBACK through that same
 * cache.
 */
#include "server/storage/sqlite_connection.h"

#include <sqlite3.h>

#include <string>

#include "server/storage/storage.h"

namespace server {

namespace {

constexpr int kBusyTimeoutMs = 5000;

std::string pragmaText(SqliteConnection& connection, std::string_view pragma) {
  auto statement = connection.prepare(pragma);
  return statement.step() ? statement.text(0) : std::string();
}

}  // namespace

SqliteConnection::SqliteConnection(const std::filesystem::path& file) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // A failed open may still yield a handle, which holds the message and must be closed here: the
    // destructor does not run when a constructor throws.
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw StorageError("cannot open " + file.string() + ": " + message);
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  if (file != kInMemory && pragmaText(*this, "PRAGMA journal_mode=WAL") != "wal") {
    sqlite3_close(db_);
    throw StorageError("cannot switch " + file.string() + " to WAL mode");
  }
  execute("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
}

// SQLite refuses to close a connection with statements still prepared on it.
SqliteConnection::~SqliteConnection() {
  for (auto& [sql, kept] : kept_) sqlite3_finalize(kept.statement);
  sqlite3_close(db_);
}

SqliteStatement SqliteConnection::prepare(std::string_view sql) { return {db_, sql}; }

SqliteStatement SqliteConnection::kept(std::string_view sql) {
  auto found = kept_.find(sql);
  if (found == kept_.end())
    found = kept_.emplace(std::string(sql), KeptStatement{SqliteStatement::compile(db_, sql)}).first;
  // The reference to inUse stays valid as the map grows, because rehashing an unordered_map does
  // not move its elements.
  if (found->second.inUse) return prepare(sql);
  return {db_, found->second.statement, found->second.inUse};
}

void SqliteConnection::execute(std::string_view sql) {
  const std::string text(sql);
  char* error = nullptr;
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw StorageError("execute: " + message);
  }
}

void SqliteConnection::copyFrom(SqliteConnection& source) {
  sqlite3_backup* copy = sqlite3_backup_init(db_, "main", source.db_, "main");
  if (copy == nullptr) throw StorageError("copy: " + std::string(sqlite3_errmsg(db_)));
  const int stepped = sqlite3_backup_step(copy, -1);
  const int finished = sqlite3_backup_finish(copy);
  // Both codes count: a step that ends busy or locked is not reported again by finish.
  if (stepped != SQLITE_DONE || finished != SQLITE_OK) {
    throw StorageError("copy: " + std::string(sqlite3_errmsg(db_)));
  }
}

SqliteConnection::Transaction::Transaction(SqliteConnection& connection) : connection_(connection) {
  connection_.kept("BEGIN IMMEDIATE").run();
}

SqliteConnection::Transaction::~Transaction() {
  if (done_) return;
  try {
    connection_.kept("ROLLBACK").run();
  } catch (const StorageError&) {
    // A failed statement may already have ended the transaction; nothing is left to undo.
  }
}

void SqliteConnection::Transaction::commit() {
  connection_.kept("COMMIT").run();
  // Set only after COMMIT succeeds, so a COMMIT that throws is still followed by a rollback.
  done_ = true;
}

}  // namespace server
