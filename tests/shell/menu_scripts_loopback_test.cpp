// The bundled menu scripts, each played by `ludo --headless` against a
// ludo-server process over real sockets, and what a second start of the same
// phone finds.
#include <set>
#include <string>

#include "ludo_client_run.h"

namespace shell::test {
namespace {

using MenuScripts = LudoClients;

// Reads the shop again as the same guest: sign-in on its own, the shop opened.
constexpr const char* kShopAgain =
    "load LoginSplash\n"
    "await-scene MenuScene 30\n"
    "read MenuScene/TopBar/CoinsText\n"
    "tap MenuScene/MenuButtons/ShopButton\n"
    "wait 0.5\n"
    "read MenuScene/ShopWindow/ChatsPage/ChatPack0/BuyButton/Caption\n"
    "read MenuScene/ShopWindow/ChatsPage/ChatPack1/BuyButton/Caption\n"
    "tap MenuScene/ShopWindow/Tabs/EmojiTab\n"
    "wait 0.1\n"
    "read MenuScene/ShopWindow/EmojiPage/EmojiPack0/BuyButton/Caption\n";

// Two client runs under the one name "shopper": the first plays the bundled script, the second
// plays kShopAgain and must find what the first left behind. Both runs print readings, and the
// checks only search that printed text.
TEST_F(MenuScripts, ShopBuyTwoBoughtOneRefusedAndBothBackForTheSameGuest) {
  const ClientRun bought = ludo("shopper", "shop-buy");
  ASSERT_EQ(bought.exitCode, 0) << bought.out;
  EXPECT_EQ(bought.line("MenuScene/TopBar/CoinsText"), "MenuScene/TopBar/CoinsText shown text=\"5 000\"");
  EXPECT_NE(bought.line("MenuScene/ShopWindow/ChatsPage/ChatPack0/BuyButton/Caption").find("\"Owned\""),
            std::string::npos)
      << bought.out;
  EXPECT_NE(bought.line("MenuScene/ShopWindow/EmojiPage/EmojiPack0/BuyButton/Caption").find("\"Owned\""),
            std::string::npos)
      << bought.out;
  EXPECT_NE(bought.line("MenuScene/NotEnoughCoinsDialog").find(" shown"), std::string::npos) << bought.out;
  EXPECT_NE(bought.line("MenuScene/ShopWindow/ChatsPage/ChatPack5/BuyButton/Caption").find("\"Buy\""),
            std::string::npos)
      << bought.out;
  // The search is for path and value together, so it passes wherever this reading stands in the
  // output. 5 000 at the start and 3 000 here mean the two packs cost 2 000 together and the
  // refused one cost nothing.
  EXPECT_NE(bought.out.rfind("MenuScene/ShopWindow/CoinsFrame/Value shown text=\"3 000\""), std::string::npos)
      << bought.out;

  // The repeated name "shopper" makes this the same phone and guest. The client process is a new
  // one, so the balance and the owned packs must come from what was kept outside the first
  // process.
  const ClientRun again = ludo("shopper", scriptFile("shop-again", kShopAgain));
  ASSERT_EQ(again.exitCode, 0) << again.out;
  EXPECT_EQ(again.line("MenuScene/TopBar/CoinsText"), "MenuScene/TopBar/CoinsText shown text=\"3 000\"");
  EXPECT_NE(again.line("MenuScene/ShopWindow/ChatsPage/ChatPack0/BuyButton/Caption").find("\"Owned\""),
            std::string::npos)
      << again.out;
  // ChatPack1 was not bought, so "Buy" here shows that ownership is kept per pack and not for the
  // whole page.
  EXPECT_NE(again.line("MenuScene/ShopWindow/ChatsPage/ChatPack1/BuyButton/Caption").find("\"Buy\""),
            std::string::npos)
      << again.out;
  EXPECT_NE(again.line("MenuScene/ShopWindow/EmojiPage/EmojiPack0/BuyButton/Caption").find("\"Owned\""),
            std::string::npos)
      << again.out;
}

TEST_F(MenuScripts, WheelSpinCountsDownSpinsFreeAndCreditsThePrize) {
  const ClientRun run = ludo("spinner", "wheel-spin");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  // The text ends with the opening quote, so first + timer.size() below is the index of the first
  // character shown on the timer.
  const std::string timer = "MenuScene/FortuneWheelWindow/NextTurnTimer/Text shown text=\"";
  const auto first = run.out.find(timer);
  ASSERT_NE(first, std::string::npos) << run.out;
  // Seven characters leave the last digit open: "00:00:07" and "00:00:03" both pass, and any wait
  // of ten seconds or more fails.
  EXPECT_EQ(run.out.substr(first + timer.size(), 7), "00:00:0") << run.out;
  // The search starts at the first countdown reading, so "Ready!" counts only when it was printed
  // after it.
  EXPECT_NE(run.out.find(timer + "Ready!\"", first), std::string::npos) << run.out;
  const std::string delta = run.line("MenuScene/FortuneWheelWindow/DeltaCoins");
  const auto plus = delta.find("text=\"+");
  ASSERT_NE(plus, std::string::npos) << run.out;
  // The searched text="+ is seven characters long, so plus + 7 is the first digit. std::stoi stops
  // at the closing quote: text="+250" gives 250.
  const int prize = std::stoi(delta.substr(plus + 7));
  const std::set<int> prizes = {100, 250, 500, 1000, 150, 2000, 300, 5000};
  EXPECT_TRUE(prizes.contains(prize)) << prize;
  // The top bar may be read more than once, so the last reading is taken, the one that can include
  // the prize.
  const std::string coins = run.out.substr(run.out.rfind("MenuScene/TopBar/CoinsText"));
  const std::string expected = std::to_string(5000 + prize);
  // The balance is shown with a space before its last three digits: a prize of 250 gives 5250 and
  // "5 250", a prize of 5000 gives "10 000". One space is enough, as the sum lies between 5100 and
  // 10000.
  const std::string formatted =
      expected.substr(0, expected.size() - 3) + " " + expected.substr(expected.size() - 3);
  EXPECT_NE(coins.find("text=\"" + formatted + "\""), std::string::npos) << run.out;
  EXPECT_EQ(run.lastLine("MenuScene/FortuneWheelWindow/NextTurnTimer/Text").find("Ready!"), std::string::npos)
      << "no countdown after the free spin\n"
      << run.out;
}

TEST_F(MenuScripts, SettingsSwitchesSoundOffSurvivesARestart) {
  const ClientRun first = ludo("switcher", "settings-switches");
  ASSERT_EQ(first.exitCode, 0) << first.out;
  for (const char* name :
       {"Sounds", "Notifications", "Vibrations", "FriendsRequests", "PrivateRoomRequests"}) {
    const std::string path = std::string("MenuScene/SettingsWindow/") + name + "/Toggle";
    EXPECT_NE(first.line(path).find(" on"), std::string::npos) << first.out;
  }
  // line() above must find the switch on and lastLine() here must find it off, so the same output
  // holds a reading from before the tap and one from after it.
  EXPECT_TRUE(first.lastLine("MenuScene/SettingsWindow/Sounds/Toggle").ends_with(" off")) << first.out;

  // The same script runs again, so line() is needed here: it must already read off, which only a
  // choice saved by the first run can explain. Notifications, still on, shows that the other
  // switches kept their own values.
  const ClientRun second = ludo("switcher", "settings-switches");
  ASSERT_EQ(second.exitCode, 0) << second.out;
  EXPECT_NE(second.line("MenuScene/SettingsWindow/Sounds/Toggle").find(" off"), std::string::npos)
      << second.out;
  EXPECT_NE(second.line("MenuScene/SettingsWindow/Notifications/Toggle").find(" on"), std::string::npos)
      << second.out;
}

TEST_F(MenuScripts, ProfileEditShowsTheCardThenRenamesWithAnotherPicture) {
  const ClientRun run = ludo("editor", "profile-edit");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.line("MenuScene/PlayerCard/Window/Name").find("text=\"Guest"), std::string::npos) << run.out;
  // The card prints the balance without the grouping space of the top bar: "5000" here, "5 000"
  // there.
  EXPECT_NE(run.line("MenuScene/PlayerCard/Window/Coins/Value").find("text=\"5000\""), std::string::npos)
      << run.out;
  EXPECT_NE(run.line("MenuScene/PlayerCard/Window/WinRate/Value").find("text=\"0%\""), std::string::npos)
      << run.out;
  EXPECT_NE(run.line("MenuScene/TopBar/PlayerName").find("text=\"Profile Tester\""), std::string::npos)
      << run.out;
  EXPECT_NE(run.line("MenuScene/TopBar/PlayerAvatar").find("picture=avatar_3"), std::string::npos) << run.out;

  // Another script that is given no new name signs the same phone in, so "Profile Tester" has to
  // come from what the rename stored.
  const ClientRun again = ludo("editor", "sign-in-guest");
  ASSERT_EQ(again.exitCode, 0) << again.out;
  EXPECT_NE(again.line("MenuScene/TopBar/PlayerName").find("text=\"Profile Tester\""), std::string::npos)
      << again.out;
}

}  // namespace
}  // namespace shell::test
