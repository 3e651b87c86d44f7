// A person's whole way through the game in the window: ludo-server on a
// free port, the client clicking the guest button, a two-player table, the
// waiting screen, then the die and the highlighted pawns until the results.
// Every screen is saved and checked from what the client reports under
// points of its objects and from the screenshot's pixels.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/png_file.h"
#include "app/window_client.h"
#include "server/loopback_support.h"

namespace {

using app_tests::PngFile;
using app_tests::VirtualDisplay;
using app_tests::WindowClient;

struct CanvasPoint {
  double x = 0;
  double y = 0;
};

std::array<int, 3> pixelAt(const PngFile& png, CanvasPoint p) {
  const double k = png.width / 1080.0;
  const int x = std::clamp(static_cast<int>((p.x + 540) * k), 0, png.width - 1);
  const int y = std::clamp(static_cast<int>((960 - p.y) * k), 0, png.height - 1);
  return png.rgb(x, y);
}

bool near(std::array<int, 3> a, std::array<int, 3> b, int tolerance = 45) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < tolerance;
}

// The picture colours the checks look for.
constexpr std::array<int, 3> kGreenButton{47, 191, 74};
constexpr std::array<int, 3> kBoardColours[] = {{255, 163, 0}, {8, 174, 30}, {250, 12, 12}, {0, 86, 255}};

class WindowMatchTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(display.name().empty()) << display.error();
    std::filesystem::create_directories(shots);
    client = std::make_unique<WindowClient>(
        display.name(),
        std::vector<std::string>{LUDO_BINARY, "--script", "-", "--software", "--size", "540x960", "--data",
                                 (dir / "data").string(), "--seed", "11", "--server",
                                 "ws://127.0.0.1:" + std::to_string(server.port())});
  }
  void TearDown() override {
    if (client) {
      EXPECT_EQ(client->finish(), 0);
    }
    std::filesystem::remove_all(dir);
  }

  // The canvas centre of an object, from the client.
  CanvasPoint centreOf(const std::string& path) {
    const auto lines = client->run("where " + path);
    CanvasPoint p;
    if (lines.empty()) return p;
    std::istringstream in(lines.back());
    std::string word, name;
    in >> word >> name >> p.x >> p.y;
    return p;
  }

  // Checks that a tap at the object's centre reaches it in the expected scene.
  void expectTapReaches(const std::string& scene, const std::string& path) {
    const CanvasPoint p = centreOf(path);
    const auto lines = client->run("pick " + std::to_string(p.x) + " " + std::to_string(p.y));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("scene=" + scene + " "), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("widget=" + path), std::string::npos) << lines.back();
  }

  PngFile screenshot(const std::string& name) {
    const auto file = shots / (name + ".png");
    client->run("screenshot " + file.string());
    std::string error;
    auto png = PngFile::read(file, error);
    EXPECT_TRUE(png) << error;
    return png ? *png : PngFile{};
  }

  bool shown(const std::string& path, const std::string& fragment = "shown") {
    bool ok = false;
    const auto lines = client->command("read " + path, ok);
    return ok && !lines.empty() && lines.back().find(fragment) != std::string::npos;
  }

  VirtualDisplay display;
  server::test::ServerProcess server{{}};
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("ludo-window-match-" + std::to_string(::getpid()));
  std::filesystem::path shots = std::getenv("LUDO_SCREENSHOTS") ? std::getenv("LUDO_SCREENSHOTS") : dir / "shots";
  std::unique_ptr<WindowClient> client;
};

TEST_F(WindowMatchTest, AGuestClicksFromTheLoginScreenToTheResultsOfATwoPlayerMatch) {
  const std::string guest = "LoginSplash/LoginCanvas/GuestLoginButton";
  client->run("waitfor " + guest + " tappable");
  client->run("wait 0.2");
  const PngFile login = screenshot("1-login");
  expectTapReaches("LoginSplash", guest);
  // The guest button is green where its label leaves it bare (its left end).
  const CanvasPoint guestCentre = centreOf(guest);
  EXPECT_TRUE(near(pixelAt(login, {guestCentre.x - 320, guestCentre.y}), kGreenButton));
  client->run("click " + guest);

  const std::string two = "MenuScene/GameTypeButtons/TwoPlayerButton";
  client->run("await-scene MenuScene 30");
  // A first visit answers the data-protection notice before anything else.
  const std::string accept = "MenuScene/DataProtection/Dialog/AcceptButton";
  client->run("waitfor " + accept + " tappable");
  client->run("click " + accept);
  client->run("waitfor " + two + " tappable");
  client->run("wait 0.2");
  screenshot("2-menu");
  expectTapReaches("MenuScene", two);
  client->run("click " + two);
  const std::string start = "MenuScene/GameConfiguration/StartButton";
  client->run("waitfor " + start + " tappable");
  expectTapReaches("MenuScene", start);
  client->run("click " + start);

  // The waiting screen once the bot took the seat: both players named.
  const std::string waiting = "MenuScene/MatchPlayers/MatchPlayersCanvas";
  client->run("waitfor " + waiting + " shown");
  client->run("waitfor " + waiting + "/Seat0/OppoAvatar0 shown");
  client->run("wait 0.3");
  screenshot("3-waiting");
  EXPECT_TRUE(shown(waiting + "/MyName", "text=\"Guest"));
  EXPECT_TRUE(shown(waiting + "/Seat0/OppoName0", "text=\"Guest"));
  const auto seat = client->run("pick 0 0");
  client->run("await-scene GameScene 30");

  // The match: game time runs fast; the player throws whenever the die
  // takes a click and moves the first highlighted pawn.
  client->run("speed 6");
  const std::string results = "GameScene/GameFinishWindow/Window";
  bool tookInProgress = false;
  int throws = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
  while (!shown(results) && std::chrono::steady_clock::now() < deadline) {
    if (shown("GameScene/Board/Dice0", "tappable") && shown("GameScene/Board/Dice0/Arrow")) {
      client->run("click GameScene/Board/Dice0");
      ++throws;
    }
    for (int i = 0; i < 4; ++i) {
      const std::string pawn = "GameScene/Board/Pawns/Pawn0_" + std::to_string(i);
      if (shown(pawn + "/Highlight")) {
        client->run("click " + pawn);
        break;
      }
    }
    if (throws == 3 && !tookInProgress) {
      const PngFile match = screenshot("4-match");
      int coloursSeen = 0;
      for (const auto& colour : kBoardColours) {
        bool seen = false;
        for (int y = 300; y < 700 && !seen; y += 7)
          for (int x = 20; x < 520 && !seen; x += 7) seen = near(match.rgb(x, y), colour);
        coloursSeen += seen;
      }
      EXPECT_EQ(coloursSeen, 4);
      tookInProgress = true;
    }
    client->run("wait 0.05");
  }
  ASSERT_TRUE(shown(results)) << "no results after " << throws << " throws";
  client->run("wait 1");
  screenshot("5-results");
  expectTapReaches("GameScene", results + "/Leave");
  EXPECT_TRUE(tookInProgress);
  // Every picture the way showed has its drawing.
  EXPECT_EQ(client->run("pictures").back(), "missing pictures:");
}

}  // namespace
