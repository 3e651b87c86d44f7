/*
 * Wraps one use of a SQLite statement: bind, step through rows, read columns, and turn error codes
 * into StorageError. Between two runs the caller must reset, since SQLite rejects binding on a
 * statement that is still stepping. The destructor finalizes a statement of its own, or resets a
 * lent one and then clears its in-use flag.
 */
#include "server/storage/sqlite_statement.h"

#include <sqlite3.h>

#include "server/storage/storage.h"

namespace server {

namespace {

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
  throw StorageError(std::string(what) + ": " + sqlite3_errmsg(db));
}

}  // namespace

sqlite3_stmt* SqliteStatement::compile(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
    fail(db, "prepare");
  }
  return statement;
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db), stmt_(compile(db, sql)) {}

SqliteStatement::SqliteStatement(sqlite3* db, sqlite3_stmt* kept, bool& inUse)
    : db_(db), stmt_(kept), inUse_(&inUse) {
  inUse = true;
}

// A kept statement's failure, if any, was thrown by the call that met it; resetting it again
// only repeats that code.
SqliteStatement::~SqliteStatement() {
  if (inUse_ == nullptr) {
    sqlite3_finalize(stmt_);
    return;
  }
  reset();
  *inUse_ = false;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away before the
  // statement runs.
  if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
      SQLITE_OK) {
    fail(db_, "bind");
  }
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

SqliteStatement& SqliteStatement::bindOptional(int index, std::string_view text) {
  return text.empty() ? bindNull(index) : bind(index, text);
}

bool SqliteStatement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, "step");
}

void SqliteStatement::run() {
  while (step()) {
  }
}

// The count belongs to the connection's latest finished INSERT, UPDATE or DELETE, so read it
// before another one runs.
int SqliteStatement::changes() const { return sqlite3_changes(db_); }

void SqliteStatement::reset() {
  sqlite3_reset(stmt_);
  // sqlite3_reset keeps the bound values, so they are cleared separately.
  sqlite3_clear_bindings(stmt_);
}

std::string SqliteStatement::text(int column) const {
  // Fetch the text before its byte count, as the fetch may convert the value. NULL becomes empty
  // text, the reverse of bindOptional.
  const auto* bytes = sqlite3_column_text(stmt_, column);
  if (bytes == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(bytes),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

// Ask this before text or integer on the same column: the type is undefined after a conversion.
bool SqliteStatement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

}  // namespace server
