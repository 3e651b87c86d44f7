// The shop once over real sockets: a guest buys a chat pack from a ludo-server
// process on a loopback port, then signs in again on a fresh phone and finds
// the balance and the pack.
#include <gtest/gtest.h>

#include "account/my_player_data.h"
#include "account/static_game_variables_controller.h"
#include "economy/shop_window.h"
#include "engine/automation.h"
#include "engine/game_object.h"
#include "match/game_manager.h"
#include "server/loopback_support.h"
#include "services/backend_client.h"
#include "services/http_transport.h"
#include "services/service_hub.h"
#include "sim/outcome.h"
#include "support/test_device.h"

namespace economy::test {
namespace {

// Both phones sign in with this one id, which is what leads the second to the first one's account.
constexpr const char* kGuest = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

// A phone on the wall clock whose backend client speaks HTTP to the server.
struct RealPhone {
  // Members are built in the order they are declared, not as listed here: the directory before the
  // device that uses it, then the scope, link and backend, which all refer to the device.
  // Destruction runs the other way, so the device outlives them. Moving a declaration would break
  // this.
  RealPhone(const std::string& name, unsigned short port)
      : dir(testing_support::TestDevice::freshDir(name)),
        device(std::make_unique<engine::Device>(options(name, dir))),
        scope(*device),
        link(*device, "127.0.0.1", std::to_string(port)),
        backend(*device, link) {
    services::ServiceHub::of(*device).backend = &backend;
    device->createRoot(std::string(account::StaticGameVariablesController::kObjectName))
        .addComponent<account::StaticGameVariablesController>();
  }
  ~RealPhone() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  static engine::Device::Options options(const std::string& name, const std::filesystem::path& dir) {
    engine::Device::Options o;
    o.name = name;
    o.dataDir = dir;
    // The server answers in wall-clock time, so the device's clock has to run with it.
    o.realTime = true;
    return o;
  }
  bool runUntil(const std::function<bool()>& pred) {
    // Gives up after 2000 steps of 5 ms, about ten seconds. The condition is tested before each
    // step, so one that already holds costs no time, and once more at the end for the result.
    for (int i = 0; i < 2000 && !pred(); ++i) device->runFor(0.005);
    return pred();
  }
  // Signs in as the guest and loads the record, as the start of a session does.
  std::string signInAndLoad() {
    sim::Outcome<services::SignInResult> signedIn;
    backend.loginWithCustomId(kGuest, signedIn.ok(), signedIn.err());
    // Waits for either callback; whether it was the success one is asked afterwards.
    EXPECT_TRUE(runUntil([&] { return signedIn.calls > 0; }));
    if (!signedIn.succeeded()) return {};
    // Only a new account gets the starting record. The second phone finds the account existing and
    // skips this, otherwise the purchase would be overwritten. The wait lets the write finish
    // before the record is read back below.
    if (signedIn.value->newlyCreated) {
      match::GameManager::Instance().myPlayerData.UpdateUserData(account::MyPlayerData::InitialUserData(false));
      EXPECT_TRUE(runUntil([] { return match::GameManager::Instance().gameStartUserDataUpdateCounter == 0; }));
    }
    sim::Outcome<services::UserData> read;
    backend.getUserData(signedIn.value->playerId, read.ok(), read.err());
    EXPECT_TRUE(runUntil([&] { return read.calls > 0; }));
    const services::UserData data = read.value.value_or(services::UserData{});
    // The record is replaced by what the server returned, so the later checks on coins and packs
    // see stored values. A failed read leaves it empty.
    match::GameManager::Instance().myPlayerData =
        account::MyPlayerData(account::MyPlayerData::Map(data.begin(), data.end()), true);
    return signedIn.value->playerId;
  }
  std::string text(const std::string& path) {
    auto view = engine::Automation(*device).read(path);
    return view && view->text ? *view->text : "<none>";
  }

  std::filesystem::path dir;
  std::unique_ptr<engine::Device> device;
  engine::DeviceScope scope;
  services::HttpTransport link;
  services::BackendClient backend;
};

TEST(ShopLoopback, ABoughtPackAndTheBalanceComeBackToTheSameGuest) {
  // One server process spans both phones, as the account must survive the first.
  server::test::ServerProcess server({});
  {
    // This phone is destroyed at the end of the block, before the second exists. The second has
    // another directory, so it can learn of the purchase only from the server.
    RealPhone phone("first", server.port());
    ASSERT_FALSE(phone.signInAndLoad().empty());
    ASSERT_EQ(match::GameManager::Instance().myPlayerData.GetCoins(), 5000);
    buildShopWindow(phone.device->createRoot("Menu")).setActive(true);
    phone.device->runFor(0.05);
    std::string error;
    // 1000 of the 5000 for pack 0; pack 1 at 5000 is then out of reach.
    ASSERT_TRUE(engine::Automation(*phone.device).tap("Menu/ShopWindow/ChatsPage/ChatPack0/BuyButton", error)) << error;
    // The tap itself succeeds although the pack costs too much; the refusal shows in the balance
    // of 4000 and the "Buy" caption at the end.
    ASSERT_TRUE(engine::Automation(*phone.device).tap("Menu/ShopWindow/ChatsPage/ChatPack1/BuyButton", error)) << error;
    // The phone must not go away before its write has been answered.
    EXPECT_TRUE(phone.runUntil([] { return match::GameManager::Instance().gameStartUserDataUpdateCounter == 0; }));
  }
  RealPhone again("again", server.port());
  ASSERT_FALSE(again.signInAndLoad().empty());
  const account::MyPlayerData& record = match::GameManager::Instance().myPlayerData;
  // The starting 5000 less 1000 for pack 0. An owned pack is stored as a semicolon and its quoted
  // number.
  EXPECT_EQ(record.GetCoins(), 4000);
  EXPECT_EQ(record.GetChats(), ";'0'");
  buildShopWindow(again.device->createRoot("Menu")).setActive(true);
  again.device->runFor(0.05);
  EXPECT_EQ(again.text("Menu/ShopWindow/ChatsPage/ChatPack0/BuyButton/Caption"), "Owned");
  EXPECT_EQ(again.text("Menu/ShopWindow/ChatsPage/ChatPack1/BuyButton/Caption"), "Buy");
}

}  // namespace
}  // namespace economy::test
