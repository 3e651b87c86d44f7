// The ads once over real sockets: a ludo-server process serving the sample ad folders, the phone's
// real Http (libcurl) fetching the house-ad answer, its picture and a network's creative; paths
// outside the folders and other methods refused.
#include <gtest/gtest.h>

#include "ads/ad_mob_object_controller.h"
#include "ads/ad_services.h"
#include "ads/ad_view.h"
#include "ads/ads_scene.h"
#include "config/ad_settings.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "server/loopback_support.h"
#include "support/test_device.h"

namespace ads::test {
namespace {

const std::string kSample = std::string(LUDO_SOURCE_DIR) + "/assets/ads-sample";

struct RawAnswer {
  unsigned status = 0;
  std::string body;
};

// Sends one request over its own socket with the target exactly as written. libcurl by default
// folds "../" away before sending, so the paths that try to leave the folders have to go out this
// way to reach the server at all.
RawAnswer raw(unsigned short port, server::test::http::verb verb, const std::string& target) {
  namespace asio = server::test::asio;
  namespace http = server::test::http;
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  server::test::setReadTimeout(socket, std::chrono::milliseconds(5000));
  // Beast writes HTTP/1.1 as 11, and that version requires the Host header set next.
  http::request<http::string_body> req(verb, target, 11);
  req.set(http::field::host, "127.0.0.1");
  // Gives the empty POST and PUT requests a Content-Length of 0.
  req.prepare_payload();
  http::write(socket, req);
  server::test::beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(socket, buffer, res);
  return {res.result_int(), res.body()};
}

TEST(AdsLoopback, TheServerServesTheFoldersToTheRealHttp) {
  server::test::ServerProcess server({"--ad-dir", kSample + "/ads", "--house-ads-dir", kSample + "/house"});
  const std::string origin = "http://127.0.0.1:" + std::to_string(server.port());

  const auto dir = testing_support::TestDevice::freshDir("ads-loopback");
  engine::Device::Options options;
  options.name = "ads-loopback";
  options.dataDir = dir;
  // Real sockets answer in wall-clock time, so the phone has to run on it as well. On virtual time
  // the 20 seconds allowed below could be over before a reply arrives.
  options.realHttp = true;
  options.realTime = true;
  {
    // The inner block ends the phone before its data folder is removed.
    engine::Device phone(options);
    engine::DeviceScope scope(phone);
    config::AdSettings settings;
    settings.audienceNetworkServer = origin + "/ads";
    AdServices::install(phone, settings);
    engine::GameObject& root = phone.createRoot("DialogGUIController");
    AdMobObjectController& house = buildAdObjects(root);
    // The server's port is known only at run time, so the address has to be set before Init()
    // starts the fetch.
    house.APIMainURL = origin + "/ServerVarnok/";
    house.myGame = false;
    house.Init();
    const bool loaded = phone.runUntil([&] { return house.pictureValid() && house.loadedAdmob; }, 20);
    ASSERT_TRUE(loaded) << house.www_image.error;
    EXPECT_EQ(house.storeAppID, "com.example.citypuzzle");
    // These are the numbers after the semicolon in the server's answer, "1-4-9". They pick the ad
    // requests that show the house ad: request 1 is listed, while request 2 is not and falls to
    // the network.
    EXPECT_EQ(house.adsShowed, (std::vector<int>{1, 4, 9}));

    AdMobObjectController::ShowAd(match::AdLocation::StoreWindow);  // request 1: a house-ad slot
    EXPECT_TRUE(house.isVisible);
    phone.runFor(2.1);
    house.closeAd();
    AdMobObjectController::ShowAd(match::AdLocation::StoreWindow);  // request 2: the network's
    // The test runs no frames between ShowAd and these checks, so the network's ad must already
    // have been loaded while the phone ran above.
    AdView& view = *root.getComponent<AdView>();
    EXPECT_TRUE(view.showing());
    EXPECT_EQ(view.picture->getComponent<engine::Image>()->picture, "url:" + origin + "/ads/pictures/spring-sale.png");
  }
  std::filesystem::remove_all(dir);

  namespace http = server::test::http;
  // The doubled slash belongs to the path and the server has to accept it as it stands.
  EXPECT_EQ(raw(server.port(), http::verb::get, "/ServerVarnok//default.php?os=android&calling_app=android").body,
            "API_DATA_BEGIN|com.example.citypuzzle;1-4-9|API_DATA_END\n");
  EXPECT_EQ(raw(server.port(), http::verb::get, "/ServerVarnok/Android_PNG/Landscape/com.example.citypuzzle.png").status,
            200u);
  // The ways out tried here are plain dot segments, the same with the dots and slash
  // percent-encoded, a step from one ad folder into the other, and dots after a file name. Two
  // entries use no dots: they name a text file directly under a path where it must not be found.
  const std::string outside[] = {
      "/ads/pictures/../creatives.txt",
      "/ads/pictures/%2e%2e%2fcreatives.txt",
      "/ads/pictures/creatives.txt",
      "/ads/../house/house-ad.txt",
      "/ServerVarnok/Android_PNG/Portrait/../../house-ad.txt",
      "/ServerVarnok/Android_PNG/Portrait/com.example.citypuzzle.png/..",
      "/ServerVarnok/house-ad.txt",
  };
  for (const std::string& target : outside) EXPECT_EQ(raw(server.port(), http::verb::get, target).status, 404u) << target;
  // The unit is present here, so the refusal is about the method and not the query.
  EXPECT_EQ(raw(server.port(), http::verb::post, "/ads/creative?unit=x").status, 405u);
  EXPECT_EQ(raw(server.port(), http::verb::put, "/ServerVarnok//default.php").status, 405u);
  // The path is served but the unit is missing, which gives 400 and not 404.
  EXPECT_EQ(raw(server.port(), http::verb::get, "/ads/creative").status, 400u);
}

TEST(AdsLoopback, WithoutFoldersTheAdPathsAreNotServed) {
  server::test::ServerProcess server({});
  namespace http = server::test::http;
  // The unit is given, so this 404 can only mean that the path itself is not served without the
  // folder options.
  EXPECT_EQ(raw(server.port(), http::verb::get, "/ads/creative?unit=x").status, 404u);
  EXPECT_EQ(raw(server.port(), http::verb::get, "/ServerVarnok//default.php?os=android").status, 404u);
}

}  // namespace
}  // namespace ads::test
