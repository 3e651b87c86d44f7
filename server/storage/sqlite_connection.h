#pragma once

#include <filesystem>
#include <string_view>

#include "server/storage/sqlite_statement.h"

struct sqlite3;

namespace server {

// An open SQLite file set up for durable writes: WAL journal, synchronous=FULL (a committed
// transaction survives a killed process and a lost machine), foreign keys on.
class SqliteConnection {
 public:
  explicit SqliteConnection(const std::filesystem::path& file);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  SqliteStatement prepare(std::string_view sql);
  // Runs statements without parameters (schema text, pragmas).
  void execute(std::string_view sql);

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
  sqlite3* db_ = nullptr;
};

}  // namespace server
