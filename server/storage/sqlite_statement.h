#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

// One use of a prepared statement with positional parameters (1-based) and result columns
// (0-based). Either prepared for this use alone and finalized at its end, or one the connection
// keeps prepared: then its end resets it and clears its bindings, so that it holds no read
// snapshot and no bound text once the caller is done. Errors throw StorageError carrying SQLite's
// message.
class SqliteStatement {
 public:
  // Prepared for this use alone.
  SqliteStatement(sqlite3* db, std::string_view sql);
  // A statement the connection keeps; inUse is set for as long as this use lasts.
  SqliteStatement(sqlite3* db, sqlite3_stmt* kept, bool& inUse);
  // Prepares sql on db, or throws StorageError; the caller finalizes it.
  static sqlite3_stmt* compile(sqlite3* db, std::string_view sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Binding
  SqliteStatement& bind(int index, std::string_view text);
  SqliteStatement& bind(int index, std::int64_t value);
  SqliteStatement& bindNull(int index);
  // Binds the text, or NULL when it is empty (for optional unique identities).
  SqliteStatement& bindOptional(int index, std::string_view text);

  // Stepping: true while a row is available.
  bool step();
  // Runs a statement that returns no rows.
  void run();
  // Number of rows the last run changed.
  int changes() const;
  // Makes the statement ready to run again with new bindings.
  void reset();

  // Columns of the current row
  std::string text(int column) const;
  std::int64_t integer(int column) const;
  bool isNull(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool* inUse_ = nullptr;  // set for a kept statement
};

}  // namespace server
