// The bundled ads-tour script, played by `ludo --headless` against a ludo-server process that
// serves the sample ad folders over real sockets: the house ad at the menu start, a network's ad
// at every menu place, and the rewarded video's countdown and coins.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "server/loopback_support.h"

namespace ads::test {
namespace {

const std::string kSource = LUDO_SOURCE_DIR;

// config/ads-sample.conf with the test server's port in place of 4747.
std::string settingsFor(unsigned short port, const std::filesystem::path& dir) {
  std::ifstream in(kSource + "/config/ads-sample.conf");
  std::stringstream text;
  text << in.rdbuf();
  const std::string settings = std::regex_replace(text.str(), std::regex(":4747/"), ":" + std::to_string(port) + "/");
  const auto file = dir / "ads.conf";
  std::ofstream(file) << settings;
  return file.string();
}

TEST(AdsTour, TheMenuGameTypeAndResultsAdsShow) {
  server::test::ServerProcess server(
      {"--ad-dir", kSource + "/assets/ads-sample/ads", "--house-ads-dir", kSource + "/assets/ads-sample/house"});
  const auto dir = std::filesystem::temp_directory_path() / ("ludo-ads-tour-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string command = std::string(LUDO_CLIENT_BINARY) + " --headless --server ws://127.0.0.1:" +
                              std::to_string(server.port()) + " --settings " + settingsFor(server.port(), dir) +
                              " --data " + (dir / "phone").string() + " --seed 5 --script ads-tour 2>&1";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  const int status = ::pclose(pipe);
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;

  const std::string origin = "picture=url:http://127.0.0.1:" + std::to_string(server.port());
  const std::string house = "loadingPanel/adView shown " + origin + "/ServerVarnok/Android_PNG/Portrait/com.example.citypuzzle.png";
  const std::string network = "InterstitialAd/AdPicture shown " + origin + "/ads/pictures/";
  // The menu's start shows one of the two, never both: the first lines of each.
  const auto lineOf = [&out](const std::string& path) {
    const auto at = out.find(path + " ");
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
  };
  const bool houseShown = lineOf("DialogGUIController/AdMobObject/loadingPanel/adView").find(house) != std::string::npos;
  const bool networkShown = lineOf("DialogGUIController/InterstitialAd/AdPicture").find(network) != std::string::npos;
  EXPECT_NE(houseShown, networkShown) << out;
  std::size_t networkAds = 0;
  for (auto at = out.find(network); at != std::string::npos; at = out.find(network, at + 1)) ++networkAds;
  EXPECT_GE(networkAds, 2u) << out;  // the game type choice and the results window
  EXPECT_NE(out.find("GameScene/GameFinishWindow/Window shown"), std::string::npos) << out;
}

}  // namespace
}  // namespace ads::test
