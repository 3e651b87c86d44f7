/*
 * Reads cells out of a libpq result and frees it at the end; a moved-from object holds null, which
 * PQclear accepts.
 */
#include "server/storage/postgres_result.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>

#include "server/storage/storage.h"

namespace server {

PostgresResult::~PostgresResult() { PQclear(result_); }

int PostgresResult::rows() const { return PQntuples(result_); }

// PQcmdTuples gives an empty text for commands without a row count, which atoi turns into 0.
int PostgresResult::changes() const { return std::atoi(PQcmdTuples(result_)); }

std::string PostgresResult::text(int row, int column) const {
  return {PQgetvalue(result_, row, column), static_cast<std::size_t>(PQgetlength(result_, row, column))};
}

std::int64_t PostgresResult::integer(int row, int column) const {
  const char* text = PQgetvalue(result_, row, column);
  const char* end = text + PQgetlength(result_, row, column);
  std::int64_t value = 0;
  const auto [stop, ec] = std::from_chars(text, end, value);
  // The whole cell must parse: "12a", an empty or NULL cell and an out-of-range number all throw.
  if (ec != std::errc() || stop != end) throw StorageError("not an integer in a PostgreSQL result");
  return value;
}

bool PostgresResult::isNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }

}  // namespace server
