#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/storage/postgres_result.h"
#include "server/storage/storage.h"

struct pg_conn;

namespace server {

// A failed PostgreSQL statement, with the server's five-character SQLSTATE ("23505" for a unique
// violation, "40001" for a serialization failure; empty when the connection itself failed).
class PostgresError : public StorageError {
 public:
  PostgresError(const std::string& message, std::string sqlState)
      : StorageError(message), sqlState_(std::move(sqlState)) {}
  const std::string& sqlState() const { return sqlState_; }

 private:
  std::string sqlState_;
};

// One parameter of a statement: a text, or NULL.
using PostgresParam = std::optional<std::string>;

// One connection to a PostgreSQL server. Statements are constant texts with numbered parameters
// ($1, $2, ...), never text built from input; each is prepared once on this connection and reused.
class PostgresConnection {
 public:
  // conninfo is a libpq connection string or postgresql:// address; throws PostgresError when the
  // server cannot be reached. The error text never carries the password.
  explicit PostgresConnection(const std::string& conninfo);
  ~PostgresConnection();
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;

  // Runs a prepared statement with its parameters.
  PostgresResult run(std::string_view sql, const std::vector<PostgresParam>& params = {});
  // Runs statements without parameters (schema text, BEGIN, COMMIT).
  void execute(std::string_view sql);

  // False once the server closed this connection or it broke (checked without waiting).
  bool usable();
  // True outside any transaction.
  bool idle() const;

  // A transaction begun with the given statement, rolled back unless committed.
  class Transaction {
   public:
    explicit Transaction(PostgresConnection& connection, std::string_view begin = "BEGIN");
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

   private:
    PostgresConnection& connection_;
    bool done_ = false;
  };

 private:
  const std::string& preparedName(std::string_view sql, int parameterCount);
  [[noreturn]] void fail(std::string_view what, pg_result* result);

  pg_conn* conn_ = nullptr;
  std::unordered_map<std::string, std::string> prepared_;  // statement text -> its name here
};

// The parameter for an optional identity: NULL when the text is empty.
inline PostgresParam orNull(std::string_view text) {
  return text.empty() ? std::nullopt : PostgresParam(std::string(text));
}

}  // namespace server
