#include "postgres_test_server.h"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/storage/postgres_connection.h"

namespace server_test {

namespace {

constexpr const char* kUser = "ludo";
constexpr const char* kPort = "5432";  // names the socket only: the server listens on no TCP port
constexpr auto kStartLimit = std::chrono::seconds(60);

// The newest Debian cluster's binaries, or those on PATH.
std::optional<std::filesystem::path> binaryFolder() {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    if (std::filesystem::exists(entry.path() / "bin" / "postgres")) found.push_back(entry.path() / "bin");
  }
  if (!found.empty()) {
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      return std::stoi(a.parent_path().filename().string()) < std::stoi(b.parent_path().filename().string());
    });
    return found.back();
  }
  if (const char* path = ::getenv("PATH")) {
    std::istringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');) {
      if (::access((folder + "/postgres").c_str(), X_OK) == 0 && ::access((folder + "/initdb").c_str(), X_OK) == 0)
        return folder;
    }
  }
  return std::nullopt;
}

// Runs program with args as uid/gid (when the test is root), output to log; returns the child's
// pid. The child dies with the test process, so a crashed test leaves no server behind.
pid_t spawnAs(uid_t uid, gid_t gid, const std::filesystem::path& program, std::vector<std::string> args,
              const std::filesystem::path& log) {
  args.insert(args.begin(), program.string());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const bool root = ::geteuid() == 0;
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (out >= 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
  }
  if (root && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(126);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

std::string tail(const std::filesystem::path& log) {
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

}  // namespace

std::optional<std::string> PostgresTestServer::unavailable() {
  if (binaryFolder()) return std::nullopt;
  return "PostgreSQL's initdb and postgres were not found (Debian's postgresql package, which "
         "scripts/install-deps installs): the PostgreSQL cases are skipped";
}

PostgresTestServer& PostgresTestServer::shared() {
  static PostgresTestServer server;
  return server;
}

PostgresTestServer::PostgresTestServer() {
  bin_ = binaryFolder().value_or("");
  if (bin_.empty()) throw std::runtime_error(*unavailable());
  uid_ = ::getuid();
  gid_ = ::getgid();
  if (::geteuid() == 0) {
    const passwd* user = ::getpwnam("postgres");
    if (user == nullptr) user = ::getpwnam("nobody");
    if (user == nullptr) throw std::runtime_error("no unprivileged user to run PostgreSQL as");
    uid_ = user->pw_uid;
    gid_ = user->pw_gid;
  }
  std::string pattern = "/tmp/ludo-pg-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  if (::chown(dir_.c_str(), uid_, gid_) != 0) throw std::runtime_error("cannot give " + dir_.string() + " away");
  const std::filesystem::path log = dir_ / "initdb.log";
  const pid_t initdb = spawnAs(uid_, gid_, bin_ / "initdb",
                               {"-D", (dir_ / "data").string(), "-U", kUser, "-A", "trust", "-E", "UTF8",
                                "--locale=C.UTF-8", "--no-sync", "--no-instructions"},
                               log);
  int status = 0;
  ::waitpid(initdb, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("initdb failed:\n" + tail(log));
  start();
}

PostgresTestServer::~PostgresTestServer() {
  stop(SIGINT);
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string PostgresTestServer::address(const std::string& database) const {
  return "postgresql:///" + database + "?host=" + dir_.string() + "&port=" + kPort + "&user=" + kUser;
}

std::string PostgresTestServer::adminAddress() const { return address("postgres"); }

// Databases sort text by a language's rules, as deployed servers' databases mostly do, so that a
// query that relies on byte order shows here.
std::string PostgresTestServer::freshDatabase() {
  const std::string name = "case_" + std::to_string(++databases_);
  server::PostgresConnection admin(adminAddress());
  admin.execute("CREATE DATABASE " + name + " TEMPLATE template0 LOCALE_PROVIDER icu ICU_LOCALE 'en-US'");
  return address(name);
}

// Fast start: the server keeps no data the tests care to keep between runs, but fsync stays on so
// that the durability cases see PostgreSQL as it is deployed.
void PostgresTestServer::start() {
  const std::filesystem::path log = dir_ / "postgres.log";
  pid_ = spawnAs(uid_, gid_, bin_ / "postgres",
                 {"-D", (dir_ / "data").string(), "-k", dir_.string(), "-p", kPort, "-c", "listen_addresses=",
                  "-c", "max_connections=200", "-c", "shared_buffers=16MB"},
                 log);
  const std::string ping = adminAddress();
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (PQping(ping.c_str()) != PQPING_OK) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("postgres exited at start:\n" + tail(log));
    }
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("postgres did not start:\n" + tail(log));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void PostgresTestServer::stop(int signal) {
  if (pid_ <= 0) return;
  ::kill(pid_, signal);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

// The postmaster's children notice their parent's death and end on their own; until they have, a
// new postmaster finds the old shared memory in use and exits, so it is started again until it
// stays up and recovers from the write-ahead log.
void PostgresTestServer::killAndRestart() {
  stop(SIGKILL);
  for (int attempt = 1;; ++attempt) {
    try {
      start();
      return;
    } catch (const std::runtime_error&) {
      if (attempt == 100) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

}  // namespace server_test
