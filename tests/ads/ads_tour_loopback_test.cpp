// The bundled ads-tour script, played by `ludo --headless` against a ludo-server process that
// serves the sample ad folders over real sockets: the house ad or a network's at the menu start,
// then a network's ad at every other place that asks for one and the menu's rewarded video, each
// printed after its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "server/loopback_support.h"
#include "support/headless_client.h"
#include "support/scratch_dir.h"

namespace ads::test {
namespace {

const std::string kSource = LUDO_SOURCE_DIR;

// config/ads-sample.conf with the test server's port in place of 4747.
std::string settingsFor(unsigned short port, const std::filesystem::path& dir) {
  const std::string text = testing_support::readFile(kSource + "/config/ads-sample.conf");
  const auto file = dir / "ads.conf";
  testing_support::writeFile(
      file, std::regex_replace(text, std::regex(":4747/"), ":" + std::to_string(port) + "/"));
  return file.string();
}

// The whole line of the output that starts at `at`.
std::string lineAt(const std::string& out, std::size_t at) {
  return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

TEST(AdsTour, EveryPlaceThatAsksForAnAdShowsOne) {
  server::test::ServerProcess server({"--ad-dir", kSource + "/assets/ads-sample/ads", "--house-ads-dir",
                                      kSource + "/assets/ads-sample/house"});
  testing_support::ScratchDir dir;
  testing_support::HeadlessClient client(
      LUDO_CLIENT_BINARY, dir / "phone", server.port(), "ads-tour",
      "--settings " + settingsFor(server.port(), dir.path()) + " --seed 5");
  ASSERT_EQ(client.finish(), 0) << client.out;
  const std::string& out = client.out;

  const std::string origin = "picture=url:http://127.0.0.1:" + std::to_string(server.port());
  const std::string house =
      "loadingPanel/adView shown " + origin + "/ServerVarnok/Android_PNG/Portrait/com.example.citypuzzle.png";
  const std::regex network("DialogGUIController/InterstitialAd/AdPicture shown " + origin +
                           "/ads/pictures/(spring-sale|city-puzzle|reward-reel)\\.png tappable");
  // The menu's start shows one of the two, never both: the first lines of each.
  const bool houseShown =
      lineAt(out, out.find("DialogGUIController/AdMobObject/loadingPanel/adView ")).find(house) !=
      std::string::npos;
  const bool networkShown =
      std::regex_match(lineAt(out, out.find("DialogGUIController/InterstitialAd/AdPicture ")), network);
  EXPECT_NE(houseShown, networkShown) << out;

  // Every other place, in the order visited: the place shown, then the lines of its ad.
  const std::regex countdown("DialogGUIController/InterstitialAd/AdCountdown shown text=\"[0-9]+\"");
  const struct {
    const char* place;
    std::vector<const std::regex*> ad;
  } visits[] = {
      {"MenuScene/ShopWindow shown", {&network}},
      {"MenuScene/FriendsWindow shown", {&network}},
      {"MenuScene/LeaderboardsWindow shown", {&network}},
      {"MenuScene/MenuButtons/VideoButton shown", {&network, &countdown}},
      {"MenuScene/GameConfiguration shown", {&network}},
      {"GameScene/GameFinishWindow/Window shown", {&network}},
  };
  std::size_t at = 0;
  for (const auto& visit : visits) {
    SCOPED_TRACE(visit.place);
    at = out.find(std::string("\n") + visit.place, at);
    ASSERT_NE(at, std::string::npos) << out;
    for (const std::regex* line : visit.ad) {
      at = out.find('\n', at + 1);
      ASSERT_NE(at, std::string::npos) << out;
      EXPECT_TRUE(std::regex_match(lineAt(out, at + 1), *line)) << lineAt(out, at + 1) << "\n" << out;
    }
  }
}

}  // namespace
}  // namespace ads::test
