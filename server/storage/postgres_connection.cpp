#include "server/storage/postgres_connection.h"

#include <libpq-fe.h>

namespace server {

namespace {

// Notices (such as "relation already exists, skipping") are no failures and have no reader here.
void ignoreNotice(void*, const char*) {}

std::string sqlStateOf(const PGresult* result) {
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  return state ? state : "";
}

}  // namespace

PostgresConnection::PostgresConnection(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
  if (conn_ == nullptr) throw PostgresError("PostgreSQL: out of memory", "");
  if (PQstatus(conn_) != CONNECTION_OK) {
    std::string message = std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(conn_);
    PQfinish(conn_);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    throw PostgresError(message, "");
  }
  PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
}

PostgresConnection::~PostgresConnection() { PQfinish(conn_); }

// Only the primary message goes into the error, which the backend logs: PostgreSQL's detail lines
// quote the values of the row at fault, which may be a player's identities.
void PostgresConnection::fail(std::string_view what, PGresult* result) {
  const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  std::string message = std::string("PostgreSQL ") + std::string(what) + ": " +
                        (primary ? primary : PQerrorMessage(conn_));
  std::string state = sqlStateOf(result);
  PQclear(result);
  while (!message.empty() && message.back() == '\n') message.pop_back();
  throw PostgresError(message, std::move(state));
}

const std::string& PostgresConnection::preparedName(std::string_view sql, int parameterCount) {
  const std::string text(sql);
  if (auto found = prepared_.find(text); found != prepared_.end()) return found->second;
  std::string name = std::string("s").append(std::to_string(prepared_.size() + 1));
  PGresult* result = PQprepare(conn_, name.c_str(), text.c_str(), parameterCount, nullptr);
  if (PQresultStatus(result) != PGRES_COMMAND_OK) fail("prepare", result);
  PQclear(result);
  return prepared_.emplace(text, std::move(name)).first->second;
}

// Parameters go as C strings; a text with a NUL would be cut short there, and PostgreSQL's text
// type cannot hold one anyway, so such a text is refused rather than stored shortened.
PostgresResult PostgresConnection::run(std::string_view sql, const std::vector<PostgresParam>& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const PostgresParam& param : params) {
    if (param && param->find('\0') != std::string::npos) {
      throw PostgresError("PostgreSQL cannot store a text holding a NUL character", "22021");
    }
    values.push_back(param ? param->c_str() : nullptr);
  }
  const std::string& name = preparedName(sql, static_cast<int>(params.size()));
  PGresult* result = PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()), values.data(),
                                    nullptr, nullptr, 0);
  const ExecStatusType status = PQresultStatus(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail("statement", result);
  return PostgresResult(result);
}

void PostgresConnection::execute(std::string_view sql) {
  PGresult* result = PQexec(conn_, std::string(sql).c_str());
  const ExecStatusType status = PQresultStatus(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail("execute", result);
  PQclear(result);
}

// libpq keeps its socket non-blocking, so reading what has arrived never waits; a server that
// closed the connection (a restart, an administrator) leaves it bad.
bool PostgresConnection::usable() {
  if (PQstatus(conn_) != CONNECTION_OK) return false;
  return PQconsumeInput(conn_) == 1 && PQstatus(conn_) == CONNECTION_OK;
}

bool PostgresConnection::idle() const { return PQtransactionStatus(conn_) == PQTRANS_IDLE; }

PostgresConnection::Transaction::Transaction(PostgresConnection& connection, std::string_view begin)
    : connection_(connection) {
  connection_.execute(begin);
}

PostgresConnection::Transaction::~Transaction() {
  if (done_) return;
  try {
    connection_.execute("ROLLBACK");
  } catch (const StorageError&) {
    // A lost connection has no transaction left to undo; the pool drops such a connection.
  }
}

void PostgresConnection::Transaction::commit() {
  connection_.execute("COMMIT");
  done_ = true;
}

}  // namespace server
