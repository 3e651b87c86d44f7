// Two `ludo --headless` clients over real sockets: a ludo-server on a free loopback port, one
// client with the bundled social-a script and one with social-b. They befriend each other in a
// match, exchange a text and an emoji, see each other online, and A's challenge brings B into
// A's private room, where A starts the match.
#include <gtest/gtest.h>


#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "server/loopback_support.h"
#include "support/headless_client.h"

namespace {

namespace fs = std::filesystem;

// A client of the test's server, with one of the bundled scripts.
struct Client : testing_support::HeadlessClient {
  Client(const fs::path& data, unsigned short port, const std::string& script)
      : HeadlessClient(LUDO_CLIENT_BINARY, data, port, script) {}
};

TEST(SocialLoopback, FriendsFromAMatchChatSeeEachOtherOnlineAndTheChallengedFriendJoinsThePrivateRoom) {
  const fs::path dir = fs::temp_directory_path() / ("ludo-social-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  server::test::ServerProcess server({});
  Client a(dir / "a", server.port(), "social-a");
  // B comes a moment later, so that A's table is there to find.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Client b(dir / "b", server.port(), "social-b");
  ASSERT_EQ(a.finish(), 0) << a.out;
  ASSERT_EQ(b.finish(), 0) << b.out;
  fs::remove_all(dir);

  // This client has no social network configured: its login screen says so.
  EXPECT_TRUE(a.says("FbLoginButton shown picture=button_blue not-tappable")) << a.out;
  EXPECT_TRUE(a.says("FbLoginButton/Label shown text=\"Social sign-in is not available\"")) << a.out;
  const std::string annName = a.playerName();
  const std::string bobName = b.playerName();
  ASSERT_FALSE(annName.empty()) << a.out;
  ASSERT_FALSE(bobName.empty()) << b.out;
  EXPECT_TRUE(b.says("FriendRequestDialog/Panel/Text shown text=\"" + annName + " want to add you to Friends\"")) << b.out;
  EXPECT_TRUE(b.says("AddedFriendWindow/Text shown text=\"Added to your friends\"")) << b.out;
  EXPECT_TRUE(a.says("Bubble2/Text shown text=\"Well played\"")) << a.out;
  EXPECT_TRUE(b.says("Bubble2/Text shown text=\"Hi\"")) << b.out;
  EXPECT_TRUE(a.says("Bubble2/Image shown picture=emoji_7")) << a.out;
  EXPECT_TRUE(b.says("Bubble2/Image shown picture=emoji_3")) << b.out;
  EXPECT_TRUE(a.says("Row0/FriendName shown text=\"" + bobName + "\"")) << a.out;
  EXPECT_TRUE(b.says("Row0/FriendName shown text=\"" + annName + "\"")) << b.out;
  EXPECT_TRUE(a.says("Row0/StatusText shown text=\"Online\"")) << a.out;
  EXPECT_TRUE(b.says("Row0/StatusText shown text=\"Online\"")) << b.out;
  EXPECT_TRUE(a.says("LeaderboardsWindow/MyLine/Position shown text=\"")) << a.out;
  EXPECT_TRUE(a.says("ChallengeNotice/Text shown text=\"Invitation sent.\"")) << a.out;
  EXPECT_TRUE(b.says("InvitationDialog/Panel/Text shown text=\"" + annName + " invite you to private room.\"")) << b.out;
  // The private room: B is named in A's seat 0 after the challenge, and A in B's after accepting.
  const auto after = [](const Client& c, const std::string& first, const std::string& then) {
    const auto at = c.out.find(first);
    return at != std::string::npos && c.out.find(then, at) != std::string::npos;
  };
  EXPECT_TRUE(after(a, "Invitation sent.", "seat 0: " + bobName + " player\nGameScene requested with 2 of 4 seats"))
      << a.out;
  EXPECT_TRUE(after(b, "invite you to private room.", "seat 0: " + annName + " player\nGameScene requested with 2 of 4 seats"))
      << b.out;
}

}  // namespace
