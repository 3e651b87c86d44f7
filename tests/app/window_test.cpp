// The game's window under a virtual display: the client is started with its
// commands on standard input, and every screen it shows is checked from
// what a tap at known points reaches and from the screenshot's pixels.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/png_file.h"
#include "app/window_client.h"
#include <unistd.h>

namespace {

using app_tests::PngFile;
using app_tests::VirtualDisplay;
using app_tests::WindowClient;

constexpr double kCell = 48;
// The match scene fits the 720-unit board to a 1000-unit wide area.
constexpr double kBoardScale = 1000.0 / 720.0;

struct CanvasPoint {
  double x;
  double y;
};

// A grid place of the board (column, row from the top-left) on the canvas.
CanvasPoint boardPlace(double col, double row) { return {(col - 7) * kCell * kBoardScale, (7 - row) * kCell * kBoardScale}; }

std::string pointText(CanvasPoint p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

struct Colour {
  const char* name;
  std::array<int, 3> rgb;
};
constexpr Colour kBoardColours[] = {
    {"yellow", {255, 163, 0}}, {"green", {8, 174, 30}}, {"red", {250, 12, 12}}, {"blue", {0, 86, 255}}};

int distance(std::array<int, 3> a, std::array<int, 3> b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// The board colour nearest to a pixel, or "none" when no board colour is close.
std::string colourName(std::array<int, 3> rgb) {
  for (const Colour& c : kBoardColours) {
    if (distance(rgb, c.rgb) < 40) return c.name;
  }
  return "none";
}

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(display.name().empty()) << display.error();
    std::filesystem::create_directories(shots);
    client = std::make_unique<WindowClient>(
        display.name(), std::vector<std::string>{LUDO_BINARY, "--script", "-", "--software", "--size", "540x960",
                                                 "--data", (dir / "data").string(), "--seed", "7"});
  }
  void TearDown() override {
    if (client) {
      EXPECT_EQ(client->finish(), 0);
    }
    std::filesystem::remove_all(dir);
  }

  // The line a `pick` prints for a canvas point.
  std::string pick(CanvasPoint p) {
    const auto lines = client->run("pick " + pointText(p));
    return lines.empty() ? "" : lines.back();
  }

  PngFile screenshot(const std::string& name) {
    const auto file = shots / (name + ".png");
    client->run("screenshot " + file.string());
    std::string error;
    auto png = PngFile::read(file, error);
    EXPECT_TRUE(png) << error;
    return png ? *png : PngFile{};
  }

  static std::array<int, 3> pixelAt(const PngFile& png, CanvasPoint p) {
    const double k = png.width / 1080.0;
    const int x = static_cast<int>((p.x + 540) * k);
    const int y = static_cast<int>((960 - p.y) * k);
    return png.rgb(std::clamp(x, 0, png.width - 1), std::clamp(y, 0, png.height - 1));
  }

  VirtualDisplay display;
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("ludo-window-" + std::to_string(::getpid()) + "-" +
                               testing::UnitTest::GetInstance()->current_test_info()->name());
  // Screenshots outlive the test where LUDO_SCREENSHOTS names a folder, for a person to look at.
  std::filesystem::path shots = std::getenv("LUDO_SCREENSHOTS") ? std::getenv("LUDO_SCREENSHOTS") : dir / "shots";
  std::unique_ptr<WindowClient> client;
};

TEST_F(WindowTest, MatchSceneShowsTheBoardInFourColoursWithItsPawnsAndDice) {
  client->run("load GameScene");
  client->run("waitfor GameScene/Board/Artwork shown");
  client->run("wait 0.3");

  EXPECT_NE(pick(boardPlace(1.5, 10.5)).find("widget=GameScene/Board/Pawns/Pawn0_0"), std::string::npos);
  EXPECT_NE(pick(boardPlace(12.5, 3.5)).find("widget=GameScene/Board/Pawns/Pawn2_0"), std::string::npos);
  const auto where = client->run("where GameScene/Board/Dice0");
  ASSERT_FALSE(where.empty());
  std::istringstream place(where.back().substr(where.back().find("Dice0") + 6));
  CanvasPoint die{};
  place >> die.x >> die.y;
  EXPECT_NEAR(die.x, boardPlace(2.5, 16.3).x, 1e-6);
  EXPECT_NE(pick(die).find("widget=GameScene/Board/Dice0"), std::string::npos);
  EXPECT_NE(pick(boardPlace(7, 7)).find("scene=GameScene top=GameScene/Board/Artwork widget=-"), std::string::npos);

  const PngFile png = screenshot("match");
  ASSERT_EQ(png.width, 540);
  ASSERT_EQ(png.height, 960);
  // The coloured rim of each yard (outside its white court), position 0
  // bottom-left and the others clockwise: four different board colours.
  const CanvasPoint rims[] = {boardPlace(-0.2, 11.5), boardPlace(2.5, -0.2), boardPlace(14.2, 2.5),
                              boardPlace(11.5, 14.2)};
  std::vector<std::string> seen;
  for (CanvasPoint rim : rims) seen.push_back(colourName(pixelAt(png, rim)));
  std::vector<std::string> sorted = seen;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"blue", "green", "red", "yellow"})) << testing::PrintToString(seen);
  // Each pawn shows in its seat's colour (the pawn's body, above its centre).
  EXPECT_EQ(colourName(pixelAt(png, boardPlace(1.5, 10.62))), colourName(pixelAt(png, rims[0])));
  // Off the board the canvas is its dark backdrop.
  const auto backdrop = pixelAt(png, {0, 900});
  EXPECT_LT(backdrop[0] + backdrop[1] + backdrop[2], 200);
  EXPECT_EQ(client->run("pictures").back(), "missing pictures:");
}

TEST_F(WindowTest, AResizedWindowKeepsTheWholeCanvasAndItsClicks) {
  client->run("load GameScene");
  client->run("size 400 960");
  client->run("wait 0.3");
  const PngFile narrow = screenshot("narrow");
  EXPECT_EQ(narrow.width, 400);
  EXPECT_NEAR(narrow.height, 400 * 16 / 9.0, 1.0);
  client->run("size 540 600");
  client->run("wait 0.3");
  const PngFile wide = screenshot("wide");
  EXPECT_NEAR(wide.width, 600 * 9 / 16.0, 1.0);
  EXPECT_EQ(wide.height, 600);
  EXPECT_EQ(colourName(pixelAt(wide, boardPlace(-0.2, 11.5))), colourName(pixelAt(narrow, boardPlace(-0.2, 11.5))));
}

TEST_F(WindowTest, ClosingTheWindowEndsTheGame) {
  client->run("load GameScene");
  bool ok = false;
  client->command("close", ok);
  client->command("wait 5", ok);
  EXPECT_EQ(client->finish(), 0);
  client.reset();
}

}  // namespace
