// Two `ludo --headless` clients over real sockets: a ludo-server on a free loopback port, both
// signing in as guests with the bundled play-random-two script, meeting at the same two-player
// table and both requesting the match scene.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "server/loopback_support.h"

namespace {

namespace fs = std::filesystem;

// One client process, started at once, read to its end later.
class Client {
 public:
  Client(const fs::path& data, unsigned short port) {
    const std::string command = std::string(LUDO_CLIENT_BINARY) + " --headless --server ws://127.0.0.1:" +
                                std::to_string(port) + " --data " + data.string() + " --script play-random-two 2>&1";
    pipe_ = ::popen(command.c_str(), "r");
  }
  ~Client() {
    if (pipe_ != nullptr) finish();
  }
  // Reads the output to the end; the exit code of the client.
  int finish() {
    if (pipe_ == nullptr) return exitCode_;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe_)) out += buffer;
    const int status = ::pclose(pipe_);
    pipe_ = nullptr;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitCode_;
  }
  // The name the client's player has in the menu.
  std::string playerName() const {
    std::smatch m;
    return std::regex_search(out, m, std::regex("TopBar/PlayerName shown text=\"([^\"]*)\"")) ? m[1].str() : "";
  }

  std::string out;

 private:
  FILE* pipe_ = nullptr;
  int exitCode_ = -1;
};

TEST(LudoRandomTable, TwoHeadlessClientsMeetAtTheTwoPlayerTableAndBothRequestTheMatch) {
  const fs::path dir = fs::temp_directory_path() / ("ludo-random-two-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  server::test::ServerProcess server({});
  Client ann(dir / "ann", server.port());
  // Two searches at the very same moment would each find no room and make their own; bob comes
  // a moment later, well within ann's 5 s wait for a second player.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Client bob(dir / "bob", server.port());
  ASSERT_EQ(ann.finish(), 0) << ann.out;
  ASSERT_EQ(bob.finish(), 0) << bob.out;
  fs::remove_all(dir);

  for (const Client* c : {&ann, &bob}) {
    EXPECT_NE(c->out.find("GameConfiguration/BidText shown text=\"500\""), std::string::npos) << c->out;
    EXPECT_NE(c->out.find("GameScene requested with 2 of 2 seats"), std::string::npos) << c->out;
    EXPECT_EQ(c->out.find(" bot\n"), std::string::npos) << "no bot took the seat: " << c->out;
  }
  ASSERT_FALSE(ann.playerName().empty()) << ann.out;
  ASSERT_FALSE(bob.playerName().empty()) << bob.out;
  EXPECT_NE(ann.out.find("seat 0: " + bob.playerName() + " player"), std::string::npos) << ann.out;
  EXPECT_NE(bob.out.find("seat 0: " + ann.playerName() + " player"), std::string::npos) << bob.out;
}

}  // namespace
