/*
 * Starts the writer program as a child process, kills it once it has acknowledged at least 300
 * writes, and checks that each acknowledged write can be read back. The child prints write numbers
 * into a pipe, and AckReader collects them, first up to the kill and then until the pipe is
 * drained. One storage setting is given to the child and later to openStorage, so both work on the
 * same data. The child is reaped before the storage is opened again.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "backend_test_support.h"
#include "postgres_test_server.h"
#include "server/storage/storage_opener.h"

extern char** environ;

namespace server_test {
namespace {

constexpr int kAcksBeforeKill = 300;
constexpr int kWriteLimit = 1'000'000;
constexpr auto kSafetyLimit = std::chrono::seconds(120);

// The build passes the writer program's path.
std::filesystem::path writerProgram() { return LUDO_DURABILITY_WRITER; }

// Reads what the writer printed: one acknowledged write number per line.
class AckReader {
 public:
  explicit AckReader(int fd) : fd_(fd) {}

  // Reads until at least count acks arrived or the pipe closed; false on close.
  bool readUntil(std::size_t count, std::chrono::steady_clock::time_point deadline) {
    // One read can bring several lines, so more acks than asked for may be collected. Passing the
    // deadline also gives false; poll waits at most a second at a time, so a silent writer cannot
    // hide the deadline for long.
    while (acks_.size() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd fd{fd_, POLLIN, 0};
      if (::poll(&fd, 1, 1000) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return false;
      for (ssize_t i = 0; i < n; ++i) take(buffer[i]);
    }
    return true;
  }

  const std::vector<int>& acks() const { return acks_; }

 private:
  // A number can be split over two reads, so its digits wait in line_ until the newline comes.
  // Text without a newline is not counted as an ack.
  void take(char c) {
    if (c != '\n') {
      line_ += c;
      return;
    }
    acks_.push_back(std::stoi(line_));
    line_.clear();
  }

  int fd_;
  std::string line_;
  std::vector<int> acks_;
};

enum class DurabilityEngine { Sqlite, Postgres };

class BackendDurability : public ::testing::TestWithParam<DurabilityEngine> {};

// The writer is killed mid-stream; on PostgreSQL the database server is killed with it, so that
// what was acknowledged must come back from PostgreSQL's own recovery.
TEST_P(BackendDurability, EveryAcknowledgedWriteSurvivesKillNine) {
  const auto program = writerProgram();
  ASSERT_TRUE(std::filesystem::exists(program)) << program << " was not built";
  std::string storageSetting = "sqlite";
  if (GetParam() == DurabilityEngine::Postgres) {
    if (auto why = PostgresTestServer::unavailable()) GTEST_SKIP() << *why;
    storageSetting = PostgresTestServer::shared().freshDatabase();
  }
  ScratchDir dir;
  int out[2];
  ASSERT_EQ(::pipe(out), 0);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string dataDir = dir.path().string();
  const std::string limit = std::to_string(kWriteLimit);
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(dataDir.c_str()),
                             const_cast<char*>(limit.c_str()), storageSetting.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  // The write end must also be closed in this process, or the pipe would never report its end
  // after the writer dies.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ASSERT_EQ(spawned, 0);

  AckReader reader(out[0]);
  const auto deadline = std::chrono::steady_clock::now() + kSafetyLimit;
  // The result is only asserted after the kill and the waitpid, so a writer that stalls is not
  // left running.
  const bool running = reader.readUntil(kAcksBeforeKill, deadline);
  ::kill(pid, SIGKILL);
  if (GetParam() == DurabilityEngine::Postgres) PostgresTestServer::shared().killAndRestart();
  // The limit is far above what is expected, so this reads to the end of the pipe and its result
  // is not needed.
  reader.readUntil(kWriteLimit, deadline);  // the acks already in the pipe
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(running) << "the writer stopped early";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  const auto& acks = reader.acks();
  ASSERT_GE(acks.size(), static_cast<std::size_t>(kAcksBeforeKill));
  const auto storage = server::openStorage(storageSetting, dir.path(), 1);
  const auto account = storage->findAccountBy(server::AccountIdentity::CustomId, "durability");
  ASSERT_TRUE(account);
  const auto data = storage->readUserData(account->id, {});
  // With acks 0 to 349, the keys w0 to w349 must all be there. A write that was stored but not yet
  // printed may be there too, and is not an error.
  for (std::size_t i = 0; i < acks.size(); ++i) {
    ASSERT_EQ(acks[i], static_cast<int>(i));
    const auto found = data.find("w" + std::to_string(i));
    ASSERT_NE(found, data.end()) << "acknowledged write " << i << " is lost";
    EXPECT_EQ(found->second, std::to_string(i));
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, BackendDurability, ::testing::Values(DurabilityEngine::Sqlite, DurabilityEngine::Postgres),
                         [](const auto& info) { return info.param == DurabilityEngine::Sqlite ? "Sqlite" : "Postgres"; });

}  // namespace
}  // namespace server_test
