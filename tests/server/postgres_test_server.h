#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace server_test {

// A PostgreSQL server of the test binary's own: initdb into a scratch folder, then postgres
// listening only on a Unix socket inside that folder. PostgreSQL refuses to run as root, so a test
// run by root runs both as the "postgres" system user (or "nobody") over a folder given to it.
// Started on first use and stopped when the test binary ends, so a binary pays for it once.
class PostgresTestServer {
 public:
  // Why no server can be started here (the binaries are missing), or nothing when one can.
  static std::optional<std::string> unavailable();
  // The binary's server, started on first call; throws std::runtime_error, with the end of the
  // server's log, when it does not come up.
  static PostgresTestServer& shared();

  ~PostgresTestServer();
  PostgresTestServer(const PostgresTestServer&) = delete;
  PostgresTestServer& operator=(const PostgresTestServer&) = delete;

  // The address of a new, empty database of its own (one per call).
  std::string freshDatabase();
  // The address of the server's first database, for administration.
  std::string adminAddress() const;

  // Kills the server with SIGKILL and starts it again over the same files.
  void killAndRestart();

 private:
  PostgresTestServer();
  void start();
  void stop(int signal);
  std::string address(const std::string& database) const;

  std::filesystem::path bin_;
  std::filesystem::path dir_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  pid_t pid_ = -1;
  int databases_ = 0;
};

}  // namespace server_test
