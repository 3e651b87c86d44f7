#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/storage/sqlite_statement.h"

struct sqlite3;

namespace server {

// An open SQLite file set up for durable writes: WAL journal, synchronous=FULL (a committed
// transaction survives a killed process and a lost machine), foreign keys on. Opened on
// kInMemory, the database lives only as long as the connection and has no journal file.
class SqliteConnection {
 public:
  static constexpr std::string_view kInMemory = ":memory:";

  explicit SqliteConnection(const std::filesystem::path& file);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // A statement prepared for one use (pragmas, schema work, statements run once).
  SqliteStatement prepare(std::string_view sql);
  // The statement for sql, prepared on its first use and kept for the connection's life: the
  // storage's statements are few constant texts run on every request. While one use of it lasts,
  // another (a nested use of the same text) gets a statement prepared for it alone.
  SqliteStatement kept(std::string_view sql);
  // Runs statements without parameters (schema text, pragmas).
  void execute(std::string_view sql);
  // Replaces this database, before any statement is kept on it, with a copy of source's, page for
  // page; throws StorageError when it cannot.
  void copyFrom(SqliteConnection& source);

  // A write transaction taken at once (BEGIN IMMEDIATE), rolled back unless committed.
  class Transaction {
   public:
    explicit Transaction(SqliteConnection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

   private:
    SqliteConnection& connection_;
    bool done_ = false;
  };

 private:
  struct KeptStatement {
    sqlite3_stmt* statement = nullptr;
    bool inUse = false;
  };
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, KeptStatement, TextHash, std::equal_to<>> kept_;
};

}  // namespace server
