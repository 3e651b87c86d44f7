// The main menu of a guest signed in through the start scene against the
// in-process server: what it opens with, the rating prompt on the way back
// from matches, the name change, the rewarded video and the windows its
// buttons open.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "account/refusing_backend.h"
#include "account/sign_in_world.h"
#include "config/menu_settings.h"
#include "config/static_strings.h"
#include "economy/wheel_clock.h"
#include "engine/prefs.h"
#include "engine/secret_store.h"
#include "shell/init_menu_script.h"
#include "sim/outcome.h"

namespace shell::test {
namespace {

using account::test::Phone;
using account::test::SignInWorld;

// The room and chat services this world's server answers to.
struct ServiceIds {
  // These are global settings, so building this object is enough to set them. The fixture holds it
  // as its first member, which puts the ids in place before the world starts a phone.
  ServiceIds() {
    config::StaticStrings::PhotonAppID = account::test::kRoomsAppId;
    config::StaticStrings::PhotonChatID = account::test::kChatAppId;
  }
};

// Each test gets its own world and one phone that has already signed in as a guest and reached the
// menu. Tests act through taps on object paths, let world time run so that replies can arrive, and
// then compare the screen, the phone's memory and the server's record.
class Menu : public ::testing::Test {
 protected:
  Menu() : phone_(&world_.start("ann")) {
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow. A failed sign-in is therefore reported, but the test body still runs.
    EXPECT_TRUE(phone_->tap("LoginSplash/LoginCanvas/GuestLoginButton"));
    EXPECT_TRUE(world_.reachMenu(*phone_));
    world_.run(0.5);
  }
  // The menu settings are global to the process. MenuRename changes coinsCommandEnabled, which
  // would reach later tests if the copy were not put back.
  ~Menu() override { config::MenuSettings::active() = settingsBefore_; }

  engine::Prefs& prefs() { return phone_->device->prefs(); }
  // Back to the menu, as leaving a match does.
  void reopenMenu() {
    engine::DeviceScope scope(*phone_->device);
    phone_->device->scenes().loadScene("MenuScene");
    world_.run(0.3);
  }
  // A missing object or one without text gives a marker with its path instead of stopping the
  // test, so the failed comparison names the path that was wrong.
  std::string text(const std::string& path) {
    const auto view = phone_->automation.read(path);
    return view && view->text ? *view->text : "<no text at " + path + ">";
  }
  // Asks the server for the player's record instead of trusting the phone's copy. The answer comes
  // through callbacks, so the world has to run until one is counted. A read without a value and a
  // missing key both give "<absent>".
  std::string serverValue(const std::string& key) {
    sim::Outcome<services::UserData> read;
    phone_->backend.getUserData(phone_->backend.playerId(), read.ok(), read.err());
    EXPECT_TRUE(world_.runUntil([&] { return read.calls > 0; }, 10));
    if (!read.value || !read.value->contains(key)) return "<absent>";
    return read.value->at(key);
  }
  // This is the balance in the phone's memory; serverValue("coinsLeaderboard") reads the stored
  // one.
  int coins() { return phone_->gm().myPlayerData.GetCoins(); }

  // Members are built in the order written here, and that order matters: the ids first, then the
  // world that uses them, then the phone started in that world.
  ServiceIds ids_;
  SignInWorld world_;
  Phone* phone_;
  // The copy is taken before the constructor's body and before any test changes the settings, so
  // the destructor restores the values from before the test.
  config::MenuSettings settingsBefore_ = config::MenuSettings::active();
};

TEST_F(Menu, OpensWithNameBalanceRewardsAndTheCookiesNoticeOnlyUntilAnswered) {
  EXPECT_EQ(text("MenuScene/TopBar/PlayerName"), phone_->gm().nameMy);
  EXPECT_EQ(text("MenuScene/TopBar/CoinsText"), "5 000");
  EXPECT_EQ(text("MenuScene/MenuButtons/VideoButton/Reward"), "+250");
  EXPECT_EQ(text("MenuScene/VideoRewardDialog/Panel/Text"), "1 Video = 250 Coins");
  EXPECT_EQ(text("MenuScene/VideoRewardDialog/Panel/WatchButton/Reward"), "+250");
  EXPECT_EQ(text("MenuScene/MenuButtons/LinkFacebookButton/Reward"), "+ 15000");
  EXPECT_EQ(text("MenuScene/MenuButtons/InviteFriendsButton/Reward"), "0");
  EXPECT_EQ(text("MenuScene/MenuButtons/InviteFriendsButton/EarnText"), "Earn 0 coins");
  EXPECT_TRUE(phone_->shown("MenuScene/MenuButtons/LinkFacebookButton"));
  EXPECT_TRUE(phone_->shown("MenuScene/GameTypeButtons/FourPlayerButton"));
  EXPECT_TRUE(phone_->shown("MenuScene/DataProtection/Dialog"));

  reopenMenu();  // not answered yet: shown again
  EXPECT_TRUE(phone_->shown("MenuScene/DataProtection/Dialog"));
  // The answer is kept in the phone's preferences, so it outlives the scene: the next load of the
  // menu finds "CookiesDialog" at 1 and leaves the notice out.
  ASSERT_TRUE(phone_->tap("MenuScene/DataProtection/Dialog/AcceptButton"));
  EXPECT_EQ(prefs().getInt("CookiesDialog"), 1);
  reopenMenu();
  EXPECT_FALSE(phone_->shown("MenuScene/DataProtection/Dialog"));
}

// Every eighth match left (each adds one to "GamesPlayed") until rated.
TEST_F(Menu, TheRatingPromptComesEveryEighthReturnUntilRated) {
  // A prompt also moves the counter on by one, 8 to 9 or 16 to 17, so opening the menu again
  // without a further match does not ask twice. Where no prompt comes the counter stays: 12
  // remains 12, and 8 remains 8 once the game is rated.
  const struct {
    std::optional<int> gamesPlayed;  // none: absent
    int gameRated;
    bool prompt;
    std::optional<int> after;
  } cases[] = {
      {8, 0, true, 9},    {9, 0, false, 9},  {12, 0, false, 12},
      {15, 0, false, 15}, {16, 0, true, 17}, {std::nullopt, 0, false, std::nullopt},
      {8, 1, false, 8},
  };
  for (const auto& c : cases) {
    // -1 stands for the absent counter in the failure message, as no case uses it as a real count.
    SCOPED_TRACE(c.gamesPlayed.value_or(-1));
    // The key is removed first, or the case with no counter would inherit the 17 left by the case
    // before it.
    prefs().deleteKey("GamesPlayed");
    if (c.gamesPlayed) prefs().setInt("GamesPlayed", *c.gamesPlayed);
    prefs().setInt("GameRated", c.gameRated);
    reopenMenu();
    EXPECT_EQ(phone_->shown("MenuScene/RateWindow"), c.prompt);
    // Opening the menu must not create the counter either: a key that was absent has to stay
    // absent, not appear as 0.
    EXPECT_EQ(prefs().hasKey("GamesPlayed"), c.after.has_value());
    if (c.after) {
      EXPECT_EQ(prefs().getInt("GamesPlayed"), *c.after);
    }
  }
  // The last case left the game marked as rated, so both values are set back to a state that
  // brings up the prompt before the Rate button is tried.
  prefs().setInt("GamesPlayed", 8);
  prefs().setInt("GameRated", 0);
  reopenMenu();
  ASSERT_TRUE(phone_->tap("MenuScene/RateWindow/Panel/RateButton"));
  EXPECT_EQ(prefs().getInt("GameRated"), 1);
  EXPECT_FALSE(phone_->shown("MenuScene/RateWindow"));
}

// One try at the name dialog: what is typed, the conditions it meets, and what must follow.
// dialogStaysOpen also decides whether the "too short" text is expected, as the two go together in
// every case.
struct Rename {
  const char* what;
  const char* typed;
  bool commandOn;
  bool refuseWrite;
  bool renamed;
  int coinsAdded;
  bool dialogStaysOpen;
};

class MenuRename : public Menu, public ::testing::WithParamInterface<Rename> {};

TEST_P(MenuRename, TheNewNameTheCoinsCommandAndTheirFailures) {
  const Rename& c = GetParam();
  // Set before the dialog is used, since the same typed text is a command or a plain name
  // depending on this switch. The fixture's destructor undoes it.
  config::MenuSettings::active().coinsCommandEnabled = c.commandOn;
  // Wraps the phone's real backend and refuses only the calls named in its set. It takes effect
  // only where the service hub is pointed at it below.
  account::test::RefusingBackend refusing(*phone_->device, phone_->backend);
  if (c.refuseWrite) {
    refusing.refused.insert("updateUserData");
    services::ServiceHub::of(*phone_->device).backend = &refusing;
  }
  const std::string oldName = phone_->gm().nameMy;
  ASSERT_TRUE(phone_->tap("MenuScene/TopBar/EditNameButton"));
  phone_->type("MenuScene/ChangeNameDialog/Panel/NameInput", c.typed);
  ASSERT_TRUE(phone_->tap("MenuScene/ChangeNameDialog/Panel/SaveButton"));
  // The save travels to the server and back, so time must pass here while the refusing backend is
  // still in place.
  world_.run(1.0);
  // The hub gets the real backend back before `refusing`, a local object, goes out of scope.
  services::ServiceHub::of(*phone_->device).backend = &phone_->backend;

  // One expected name serves the game manager, the top bar and the server, so a rename that
  // reached only some of them fails. With the command on, the old name stays and the balance
  // becomes 5000 + 1000000 = 1005000.
  const std::string shownName = c.renamed ? c.typed : oldName;
  EXPECT_EQ(phone_->gm().nameMy, shownName);
  EXPECT_EQ(text("MenuScene/TopBar/PlayerName"), shownName);
  EXPECT_EQ(serverValue("PlayerName"), shownName);
  EXPECT_EQ(coins(), 5000 + c.coinsAdded);
  EXPECT_EQ(phone_->shown("MenuScene/ChangeNameDialog"), c.dialogStaysOpen);
  EXPECT_EQ(phone_->shown("MenuScene/ChangeNameDialog/Panel/TooShortText"), c.dialogStaysOpen);
  if (c.refuseWrite) {
    EXPECT_TRUE(phone_->log().contains("Data updated error "));
  }
}

// "Trick:GiveGold" appears twice with only commandOn changed: off, it becomes the name and adds
// nothing; on, it adds coins and leaves the name. The first field ends up in the test's name, so
// it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, MenuRename,
    ::testing::Values(Rename{"empty", "", false, false, false, 0, true},
                      Rename{"blank", "   ", false, false, false, 0, true},
                      Rename{"new", "Zoe 7", false, false, true, 0, false},
                      Rename{"command_off_is_a_name", "Trick:GiveGold", false, false, true, 0, false},
                      Rename{"command_on_adds_coins", "Trick:GiveGold", true, false, false, 1000000, false},
                      Rename{"refused_write_keeps_the_name", "Zoe 7", false, true, false, 0, false}),
    [](const ::testing::TestParamInfo<Rename>& info) { return std::string(info.param.what); });

// The video's outcome as the video network reports it to HandleShowResult.
struct Video {
  const char* what;
  ShowResult result;
  int coinsAdded;
  const char* logLine;
};

class MenuVideo : public Menu, public ::testing::WithParamInterface<Video> {};

TEST_P(MenuVideo, OnlyAFinishedVideoPaysAndOnlyOnce) {
  const Video& c = GetParam();
  // The result is handed straight to the menu's script, so no video has to play and each of the
  // three outcomes can be forced.
  auto* menu = phone_->device->findPath("MenuScene")->getComponent<InitMenuScript>();
  ASSERT_NE(menu, nullptr);
  {
    engine::DeviceScope scope(*phone_->device);
    menu->HandleShowResult(c.result);
  }
  world_.run(1.0);
  // The phone's balance and the stored one are both checked after the same wait: a finished video
  // gives 5250 in both, the other two leave 5000.
  EXPECT_EQ(coins(), 5000 + c.coinsAdded);
  EXPECT_EQ(serverValue("coinsLeaderboard"), std::to_string(5000 + c.coinsAdded));
  EXPECT_TRUE(phone_->log().contains(c.logLine)) << c.logLine;
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, MenuVideo,
    ::testing::Values(Video{"finished", ShowResult::Finished, 250, "The ad was successfully shown."},
                      Video{"skipped", ShowResult::Skipped, 0, "The ad was skipped before reaching the end."},
                      Video{"failed", ShowResult::Failed, 0, "The ad failed to be shown."}),
    [](const ::testing::TestParamInfo<Video>& info) { return std::string(info.param.what); });

// Without a video ready the button shows nothing and pays nothing.
TEST_F(Menu, AVideoNotReadyDoesNothing) {
  ASSERT_TRUE(phone_->tap("MenuScene/DataProtection/Dialog/DeclineButton"));
  ASSERT_TRUE(phone_->tap("MenuScene/MenuButtons/VideoButton"));
  EXPECT_TRUE(phone_->shown("MenuScene/VideoRewardDialog"));
  ASSERT_TRUE(phone_->tap("MenuScene/VideoRewardDialog/Panel/WatchButton"));
  world_.run(1.0);
  EXPECT_FALSE(phone_->shown("MenuScene/VideoRewardDialog"));
  EXPECT_EQ(coins(), 5000);
  // All three result lines of the MenuVideo cases begin with "The ad", so this one search shows
  // that none of them was logged.
  EXPECT_FALSE(phone_->log().contains("The ad"));
}

// Each button of the menu opens its window, and its close button (after the
// window's hide animation) closes it.
TEST_F(Menu, TheButtonsOpenTheirWindows) {
  ASSERT_TRUE(phone_->tap("MenuScene/DataProtection/Dialog/DeclineButton"));
  // The rows depend on their order. The edit button sits on the player card, so the card's row has
  // close = false and leaves the card open for the row that follows.
  const struct {
    const char* button;
    const char* window;
    bool close;
  } cases[] = {
      {"MenuScene/MenuButtons/ShopButton", "MenuScene/ShopWindow", true},
      {"MenuScene/MenuButtons/WheelButton", "MenuScene/FortuneWheelWindow", true},
      {"MenuScene/MenuButtons/SettingsButton", "MenuScene/SettingsWindow", true},
      {"MenuScene/TopBar/PlayerAvatar", "MenuScene/PlayerCard/Window", false},
      {"MenuScene/PlayerCard/Window/EditProfileButton", "MenuScene/ProfileEditor", true},
      {"MenuScene/FriendsButton", "MenuScene/FriendsWindow", true},
      {"MenuScene/LeaderboardsButton", "MenuScene/LeaderboardsWindow", true},
  };
  for (const auto& c : cases) {
    // Checking that the window is hidden first makes sure the tap opened it, and that no earlier
    // row did.
    EXPECT_FALSE(phone_->shown(c.window)) << c.window;
    ASSERT_TRUE(phone_->tap(c.button));
    world_.run(0.5);
    EXPECT_TRUE(phone_->shown(c.window)) << c.window;
    if (!c.close) continue;
    ASSERT_TRUE(phone_->tap(std::string(c.window) + "/CloseButton"));
    world_.run(0.5);
    EXPECT_FALSE(phone_->shown(c.window)) << c.window;
  }
  // The editor was opened and closed in the loop above; its field can still be read while hidden
  // and must hold the player's current name.
  EXPECT_EQ(text("MenuScene/ProfileEditor/NameInput"), phone_->gm().nameMy);
}

// The wheel's now comes from the server: the phone's clock set a year ahead
// changes neither the countdown nor the stored time of the free spin.
TEST_F(Menu, TheWheelTakesItsTimeFromTheServer) {
  ASSERT_TRUE(phone_->tap("MenuScene/DataProtection/Dialog/DeclineButton"));
  // A tick is a ten-millionth of a second, so a year is about 3.15e14 ticks. The LL makes the
  // whole product 64 bits wide; plain int would overflow.
  phone_->device->setLocalClockTicks(phone_->device->localClockTicks() + 365LL * 24 * 3600 * 10'000'000);
  ASSERT_TRUE(phone_->tap("MenuScene/MenuButtons/WheelButton"));
  world_.run(0.5);
  // Dashes stand on the timer while it has no time to show, so this checks that a real countdown
  // or "Ready!" has replaced them.
  EXPECT_NE(text("MenuScene/FortuneWheelWindow/NextTurnTimer/Text"), "--:--:--");
  world_.run(10.0);
  ASSERT_EQ(text("MenuScene/FortuneWheelWindow/NextTurnTimer/Text"), "Ready!");
  ASSERT_TRUE(phone_->tap("MenuScene/FortuneWheelWindow/FreeTurnButton"));
  world_.run(1.0);
  const std::int64_t stored = std::stoll(serverValue("FortuneWheelLastFreeTime"));
  // The expected value is the test machine's own clock in whole seconds, turned into ticks, as the
  // server runs in this process and not on the phone's shifted clock.
  const std::int64_t server = economy::WheelClock::ticksOfUnixTime(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  // Two minutes are allowed for slow runs. A time taken from the phone would be off by a whole
  // year and fail by far.
  EXPECT_LT(std::llabs(stored - server), 120LL * 10'000'000);
}

// Signing out clears the device and opens the login screen.
TEST_F(Menu, SwitchUserSignsOutCompletely) {
  ASSERT_TRUE(phone_->tap("MenuScene/MenuButtons/SettingsButton"));
  ASSERT_TRUE(phone_->tap("MenuScene/SettingsWindow/SwitchUserButton"));
  world_.run(0.5);
  EXPECT_EQ(phone_->scene(), "LoginSplash");
  EXPECT_TRUE(phone_->shown("LoginSplash/LoginCanvas"));
  // Sign-out has to clear three separate places: the preferences, the secret store and the game
  // manager's memory. Each is checked by one value that a signed-in guest leaves there.
  EXPECT_FALSE(prefs().hasKey("LoggedType"));
  EXPECT_FALSE(phone_->device->secrets().get("unique_identifier"));
  EXPECT_TRUE(phone_->gm().avatarMy.empty());
}

}  // namespace
}  // namespace shell::test
