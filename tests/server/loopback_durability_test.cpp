// A write the server acknowledged survives the server being killed with
// SIGKILL in the middle of a stream of writes.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "loopback_support.h"

namespace server::test {
namespace {

// Write i stores value(i) under key(i).
std::string key(int i) { return std::string("k").append(std::to_string(i)); }
std::string value(int i) { return std::string("value-").append(std::to_string(i)); }

// The EXPECT records a refused login without stopping the function, so the lookups after it throw
// if the answer has no ticket. Both runs of the server sign in with the same custom ID, which is
// how the second run reads back what the first one stored.
std::string signIn(unsigned short port, const std::string& customId) {
  const HttpAnswer login = backendCall(port, "LoginWithCustomID", {{"customId", customId}});
  EXPECT_EQ(login.body.at("ok"), true) << json::serialize(login.body);
  return std::string(login.body.at("body").at("sessionTicket").as_string());
}

TEST(LoopbackDurability, AcknowledgedWritesSurviveKillNine) {
  const auto dir = std::filesystem::temp_directory_path() / ("ludo-durability-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  // Guarded by the mutex while the writer runs; read without it only after the join.
  std::vector<int> acknowledged;
  {
    auto server = std::make_unique<ServerProcess>(std::vector<std::string>{"--data", dir.string()});
    // Copied out because the writer still uses the number after server.reset() has destroyed the
    // object.
    const unsigned short port = server->port();
    const std::string ticket = signIn(port, "durable-player");
    std::mutex mutex;
    std::atomic<bool> stop = false;
    std::thread writer([&] {
      for (int i = 0; i < 100000 && !stop; ++i) {
        try {
          const json::object data{{key(i), value(i)}};
          const HttpAnswer a = backendCall(port, "UpdateUserData", {{"data", data}}, ticket);
          // Only an answered write is recorded. One whose answer is lost in the kill may or may
          // not be stored, so the test makes no claim about it.
          if (a.body.if_contains("ok") == nullptr || a.body.at("ok") != true) return;
          std::lock_guard lock(mutex);
          acknowledged.push_back(i);
        } catch (const std::exception&) {
          return;  // the server is gone
        }
      }
    });
    // Waits at most 2000 rounds of 5 ms, about ten seconds, for 150 acknowledged writes. The lock
    // is released before each sleep so that the writer can go on recording.
    for (int waited = 0; waited < 2000; ++waited) {
      {
        std::lock_guard lock(mutex);
        if (acknowledged.size() >= 150) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The kill must come before stop is set: the other way round, the writer could finish its last
    // request and leave nothing in progress.
    server.reset();  // SIGKILL while the writer is still sending
    stop = true;
    writer.join();
  }
  ASSERT_GE(acknowledged.size(), 150u) << "the stream never got going";

  ServerProcess again({"--data", dir.string()});
  const std::string ticket = signIn(again.port(), "durable-player");
  const HttpAnswer read = backendCall(again.port(), "GetUserData", {}, ticket);
  ASSERT_EQ(read.body.at("ok"), true) << json::serialize(read.body);
  const json::object& data = read.body.at("body").at("data").as_object();
  for (int i : acknowledged) {
    const auto* stored = data.if_contains(key(i));
    ASSERT_NE(stored, nullptr) << "acknowledged write " << i << " of " << acknowledged.size() << " is lost";
    EXPECT_EQ(stored->as_string(), value(i));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace server::test
