#pragma once

#include <cstdint>
#include <string>

struct pg_result;

namespace server {

// The rows of one finished PostgreSQL statement, in text form; rows and columns are 0-based.
class PostgresResult {
 public:
  explicit PostgresResult(pg_result* result) : result_(result) {}
  ~PostgresResult();
  PostgresResult(PostgresResult&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
  PostgresResult& operator=(PostgresResult&&) = delete;
  PostgresResult(const PostgresResult&) = delete;
  PostgresResult& operator=(const PostgresResult&) = delete;

  int rows() const;
  // Rows an INSERT, UPDATE or DELETE changed.
  int changes() const;

  std::string text(int row, int column) const;
  // Throws StorageError when the column does not hold a 64-bit integer.
  std::int64_t integer(int row, int column) const;
  bool isNull(int row, int column) const;

 private:
  pg_result* result_;
};

}  // namespace server
