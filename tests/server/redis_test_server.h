#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace server_test {

// A redis-server of the test binary's own on a free loopback port, keeping nothing on disk.
// Started on first use and stopped when the test binary ends.
class RedisTestServer {
 public:
  // Why no server can be started here (redis-server is missing), or nothing when one can.
  static std::optional<std::string> unavailable();
  // The binary's server, started on first call; throws std::runtime_error when it does not come up.
  static RedisTestServer& shared();

  ~RedisTestServer();
  RedisTestServer(const RedisTestServer&) = delete;
  RedisTestServer& operator=(const RedisTestServer&) = delete;

  int port() const { return port_; }
  std::string address() const { return "redis://127.0.0.1:" + std::to_string(port_); }
  // A key prefix no earlier caller got, so that every case starts with an empty directory.
  std::string freshPrefix();

 private:
  RedisTestServer();

  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  int prefixes_ = 0;
};

}  // namespace server_test
