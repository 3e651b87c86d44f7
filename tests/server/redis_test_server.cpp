/*
 * Starts one private redis-server process for the test binary, waits until it answers, and stops
 * it at exit. The shared instance is built on first use: its constructor picks a free port, forks
 * the server and polls it with PING, moving to another port when a start fails. Output from all
 * attempts goes to one log in a temporary directory, and that text becomes the error message if no
 * attempt succeeds. The destructor stops the process before it deletes the directory.
 */
#include "redis_test_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/cluster/redis_connection.h"

namespace server_test {

namespace {

constexpr const char* kProgram = "/usr/bin/redis-server";
constexpr auto kRedisStartLimit = std::chrono::seconds(20);

// A port the kernel had free a moment ago; a clash with another process in between shows as a
// failed start, which is tried again on another port.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zero-initialised, so the port is 0 and bind lets the kernel choose one, which getsockname then
  // reads back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

pid_t spawnRedis(std::vector<std::string> args, const std::filesystem::path& log) {
  // The pointers refer to the strings in args, taken by value so that they stay alive and
  // writable. The array is built before the fork, leaving the child few steps before exec.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // Append mode keeps the output of earlier attempts when a later one opens the same log.
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (out >= 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
  }
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

bool answers(int port) {
  try {
    server::RedisConnection probe({"127.0.0.1", port, "", 0}, std::chrono::milliseconds(200));
    return probe.command({"PING"}).text == "PONG";
  } catch (const server::RedisError&) {
    return false;
  }
}

}  // namespace

std::optional<std::string> RedisTestServer::unavailable() {
  if (::access(kProgram, X_OK) == 0) return std::nullopt;
  return std::string(kProgram) +
         " was not found (Debian's redis-server package, which scripts/install-deps installs): the "
         "Redis cases are skipped";
}

RedisTestServer& RedisTestServer::shared() {
  static RedisTestServer server;
  return server;
}

RedisTestServer::RedisTestServer() {
  std::string pattern = "/tmp/ludo-redis-XXXXXX";
  // mkdtemp replaces the X characters in place, so pattern holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  const std::filesystem::path log = dir_ / "redis.log";
  for (int attempt = 1; attempt <= 5; ++attempt) {
    port_ = freePort();
    pid_ = spawnRedis({kProgram, "--port", std::to_string(port_), "--bind", "127.0.0.1", "--save", "", "--appendonly",
                  "no", "--dir", dir_.string(), "--daemonize", "no"},
                 log);
    const auto deadline = std::chrono::steady_clock::now() + kRedisStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (answers(port_)) return;
      int status = 0;
      // A child that has already exited, for example because the port was taken, ends the wait
      // early instead of using up the 20 seconds.
      if (::waitpid(pid_, &status, WNOHANG) == pid_) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  throw std::runtime_error("redis-server did not start:\n" + text.str());
}

RedisTestServer::~RedisTestServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  std::error_code ec;
  // The error_code overload reports failure without throwing, which matters in a destructor.
  std::filesystem::remove_all(dir_, ec);
}

std::string RedisTestServer::freshPrefix() { return "case" + std::to_string(++prefixes_) + ":"; }

}  // namespace server_test
