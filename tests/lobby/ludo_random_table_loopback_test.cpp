// Two `ludo --headless` clients over real sockets: a ludo-server on a free loopback port, both
// signing in as guests with the bundled play-random-two script, meeting at the same two-player
// table and both requesting the match scene.
#include <gtest/gtest.h>


#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "server/loopback_support.h"
#include "support/headless_client.h"

namespace {

namespace fs = std::filesystem;

// A client of the test's server playing the bundled play-random-two script.
struct Client : testing_support::HeadlessClient {
  Client(const fs::path& data, unsigned short port)
      : HeadlessClient(LUDO_CLIENT_BINARY, data, port, "play-random-two") {}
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
