// Choosing what to play: the fee steps and labels, the rules toggles, the coin checks of the
// configuration screen and the table list, and the code entry.
#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/scene_manager.h"
#include "engine/text.h"
#include "lobby_world.h"
#include "shell/init_menu_script.h"

namespace lobby::test {
namespace {

constexpr const char* kConfig = "MenuScene/GameConfiguration";

// "(none)" covers both a path that finds nothing and an object without text, so a missing label
// can't pass for an empty one.
std::string label(Player& p, const std::string& path) {
  const auto view = p.automation.read(path);
  return view && view->text ? *view->text : "(none)";
}

TEST(TableSelection, FeeStepsWalkTheTableListAndStopAtBothEnds) {
  LobbyWorld world;
  Player& ann = world.addPlayer("ann");
  ann.tap("MenuScene/GameTypeButtons/TwoPlayerButton");
  world.run(0.05);
  EXPECT_EQ(label(ann, std::string(kConfig) + "/TitleText"), "Two Players");
  EXPECT_EQ(label(ann, std::string(kConfig) + "/BidText"), "500");
  EXPECT_FALSE(ann.canTap(std::string(kConfig) + "/MinusButton"));
  // Each entry is the short label and the full fee expected after one more tap, starting from 500.
  // The last entry repeats 5M because the eighth tap, at the top of the list, must change nothing.
  const std::vector<std::pair<std::string, int>> steps = {{"2000", 2000},     {"10k", 10000},     {"50k", 50000},
                                                          {"250k", 250000},   {"1M", 1000000},    {"2M", 2000000},
                                                          {"5M", 5000000},    {"5M", 5000000}};
  for (const auto& [text, fee] : steps) {
    ann.tap(std::string(kConfig) + "/PlusButton");
    EXPECT_EQ(label(ann, std::string(kConfig) + "/BidText"), text);
    EXPECT_EQ(ann.gm().payoutCoins, fee);
    EXPECT_TRUE(ann.canTap(std::string(kConfig) + "/MinusButton"));
  }
  // Seven taps lead from 5M back to 500. If the eighth plus tap had been counted beyond the end of
  // the list, these seven would stop at 2000.
  for (int i = 0; i < 7; ++i) ann.tap(std::string(kConfig) + "/MinusButton");
  EXPECT_EQ(label(ann, std::string(kConfig) + "/BidText"), "500");
  EXPECT_EQ(ann.gm().payoutCoins, 500);
  EXPECT_FALSE(ann.canTap(std::string(kConfig) + "/MinusButton"));

  // Reopened, the screen starts again at 500 and Classic whatever was chosen.
  ann.tap(std::string(kConfig) + "/PlusButton");
  ann.tap(std::string(kConfig) + "/ToggleMaster");
  ann.tap(std::string(kConfig) + "/CloseButton");
  EXPECT_EQ(ann.gm().payoutCoins, 2000) << "hiding changes the label only";
  // Opening the screen, not closing it, is what resets the choice: the fee goes from 2000 to 500
  // and the mode from Master to Classic, while the type follows the button tapped.
  ann.tap("MenuScene/GameTypeButtons/FourPlayerButton");
  world.run(0.05);
  EXPECT_EQ(label(ann, std::string(kConfig) + "/TitleText"), "Four Players");
  EXPECT_EQ(label(ann, std::string(kConfig) + "/BidText"), "500");
  EXPECT_EQ(ann.gm().payoutCoins, 500);
  EXPECT_EQ(ann.gm().mode, match::MyGameMode::Classic);
  EXPECT_EQ(ann.gm().type, match::MyGameType::FourPlayer);
}

TEST(TableSelection, TheTogglesSelectClassicQuickMasterInThatOrderAndOneStaysOn) {
  LobbyWorld world;
  Player& ann = world.addPlayer("ann");
  ann.tap("MenuScene/GameTypeButtons/PrivateRoomButton");
  world.run(0.05);
  EXPECT_EQ(label(ann, std::string(kConfig) + "/TitleText"), "Private Room");
  EXPECT_TRUE(ann.shown(std::string(kConfig) + "/PrivateRoomJoin"));
  const auto isOn = [&](const char* name) { return ann.automation.read(std::string(kConfig) + "/" + name)->isOn; };
  EXPECT_EQ(isOn("ToggleClassic"), true);
  ann.tap(std::string(kConfig) + "/ToggleQuick");
  EXPECT_EQ(ann.gm().mode, match::MyGameMode::Quick);
  EXPECT_EQ(isOn("ToggleClassic"), false);
  ann.tap(std::string(kConfig) + "/ToggleMaster");
  EXPECT_EQ(ann.gm().mode, match::MyGameMode::Master);
  EXPECT_EQ(isOn("ToggleQuick"), false);
  // The variants behave as one group, so a second tap on the chosen toggle can't switch it off and
  // leave no variant selected.
  ann.tap(std::string(kConfig) + "/ToggleMaster");
  EXPECT_EQ(isOn("ToggleMaster"), true) << "tapping the chosen variant keeps it";
  ann.tap(std::string(kConfig) + "/ToggleClassic");
  EXPECT_EQ(ann.gm().mode, match::MyGameMode::Classic);
}

TEST(TableSelection, TooFewCoinsShowTheDialogAndStartNothing) {
  struct Case {
    const char* what;
    std::function<void(LobbyWorld&, Player&)> choose;
    bool starts;
  };
  // Both helpers return lambdas that copy their arguments, since the calls come later, after the
  // helpers have returned. A gameType of 0 is two players, 1 is four players and 2 is a private
  // room.
  const auto configured = [](int gameType, int feeSteps) {
    return [=](LobbyWorld& world, Player& p) { world.chooseTable(p, gameType, "Classic", feeSteps); };
  };
  const auto tableButton = [](const char* name) {
    return [=](LobbyWorld& world, Player& p) {
      p.tap("MenuScene/GameTypeButtons/TablesButton");
      world.run(0.05);
      p.tap(std::string("MenuScene/TablesCanvas/") + name);
    };
  };
  const std::vector<Case> cases = {
      {"2000 table by the configuration screen", configured(0, 1), false},
      {"500 table by the configuration screen", configured(0, 0), true},
      {"private room of 2000", configured(2, 1), false},
      {"2000 table of the list", tableButton("Table2_2000"), false},
      {"500 four-seat table of the list", tableButton("Table4_500"), true},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    // A new world for each case keeps a dialog or a room from an earlier case out of the next one.
    LobbyWorld world;
    Profile poor;
    // Ann owns 1999 coins, one short of the 2000 fee, so a comparison that is off by one shows up
    // at once, while the 500 tables prove that a player with few coins is not simply shut out.
    poor.coins = 1999;
    Player& ann = world.addPlayer("ann", poor);
    tc.choose(world, ann);
    world.run(1.0);
    EXPECT_EQ(ann.shown("MenuScene/NotEnoughCoinsDialog"), !tc.starts);
    EXPECT_EQ(ann.shown(kWaitingScreen), tc.starts);
    EXPECT_EQ(ann.rooms().currentRoom() != nullptr, tc.starts);
  }
}

TEST(TableSelection, TheTableListSetsSeatsAndFeeAndGoesBackToTheMenu) {
  LobbyWorld world;
  Player& ann = world.addPlayer("ann");
  ann.gm().type = match::MyGameType::FourPlayer;
  ann.tap("MenuScene/GameTypeButtons/TablesButton");
  world.run(0.05);
  EXPECT_FALSE(ann.shown("MenuScene/GameTypeButtons"));
  ann.tap("MenuScene/TablesCanvas/Table4_10k");
  ASSERT_TRUE(world.runUntil([&] { return ann.times.created.has_value(); }, 3));
  EXPECT_EQ(ann.gm().payoutCoins, 10000);
  // From this list the table number is the seat count, 4, which is also the room's player limit.
  // The 10k in the button's name becomes 10000 in the fee and in the key.
  EXPECT_EQ(ann.gm().tableNumber, 4);
  EXPECT_EQ(ann.rooms().currentRoom()->maxPlayers, 4);
  EXPECT_EQ(ann.manager->matchKey(), "ClassicFourPlayer10000");
  ann.tap("MenuScene/TablesCanvas/BackButton");
  EXPECT_TRUE(ann.shown("MenuScene/GameTypeButtons"));
  EXPECT_FALSE(ann.shown("MenuScene/TablesCanvas"));
}

TEST(TableSelection, TheCodeEntryTakesDigitsOnlyAndJoinsFromTheEighth) {
  LobbyWorld world;
  Player& ann = world.addPlayer("ann");
  ann.tap("MenuScene/GameTypeButtons/PrivateRoomButton");
  world.run(0.05);
  ann.tap("MenuScene/GameConfiguration/PrivateRoomJoin/EnterCodeButton");
  const std::string join = "MenuScene/PrivateCodeDialog/JoinButton";
  const std::string hint = "MenuScene/PrivateCodeDialog/ConfirmationText";
  EXPECT_FALSE(ann.canTap(join));
  ann.type("MenuScene/PrivateCodeDialog/CodeInput", "1234567");
  EXPECT_FALSE(ann.canTap(join));
  EXPECT_TRUE(ann.shown(hint));
  // Nine characters hold seven digits here. The letter and the dash are dropped before the length
  // is judged, so the button stays disabled.
  ann.type("MenuScene/PrivateCodeDialog/CodeInput", "12a34-567");
  EXPECT_EQ(label(ann, "MenuScene/PrivateCodeDialog/CodeInput"), "1234567");
  EXPECT_FALSE(ann.canTap(join));
  // The ninth digit is cut off and the leading 0 is kept, so the code has to be handled as text;
  // read as a number, 01234567 would lose a digit.
  ann.type("MenuScene/PrivateCodeDialog/CodeInput", "012345678");
  EXPECT_EQ(label(ann, "MenuScene/PrivateCodeDialog/CodeInput"), "01234567");
  EXPECT_TRUE(ann.canTap(join));
  EXPECT_FALSE(ann.shown(hint));
}

}  // namespace
}  // namespace lobby::test

namespace lobby::test {
namespace {

shell::InitMenuScript& menuOf(Player& p) { return *p.gm().initMenuScript; }

TEST(MenuTables, QuickGameOperationsSetTheTableAndStartARandomSearch) {
  LobbyWorld world;
  Player& ann = world.addPlayer("ann");
  // The menu methods are called directly here, not through a tap, so ann's device has to be made
  // current first: GameManager::Instance() answers for the current device.
  engine::DeviceScope scope(ann.device());
  // setTableNumber() takes its value from this text object, which the test adds to the menu scene.
  // "4" can be parsed, "four" cannot, and then the earlier number has to stay.
  engine::GameObject& number = ann.device().findPath("MenuScene")->addChild("TextTableNumber");
  number.addComponent<engine::Text>("4");
  menuOf(ann).setTableNumber();
  EXPECT_EQ(ann.gm().tableNumber, 4);
  number.getComponent<engine::Text>()->text = "four";
  menuOf(ann).setTableNumber();
  EXPECT_EQ(ann.gm().tableNumber, 4) << "a text that is no number changes nothing";

  // The first argument is the table number and the second the fee. Unlike in the table list, the
  // number is not the seat count here: table 1 still gives a TwoPlayer key.
  menuOf(ann).startQuickGameTableNumer(1, 50000);
  ASSERT_TRUE(world.runUntil([&] { return ann.times.created.has_value(); }, 3));
  EXPECT_EQ(ann.gm().tableNumber, 1);
  EXPECT_EQ(ann.manager->matchKey(), "ClassicTwoPlayer50000");
  EXPECT_TRUE(ann.shown("MenuScene/MatchPlayers/MatchPlayersCanvas/BackButton"));
}

// The table list can open offline (no menu control offers it): a table then
// loads the match scene at once, with no room.
TEST(MenuTables, OfflineTablesLoadTheMatchWithoutARoomAndGoingBackEndsOfflineMode) {
  LobbyWorld world;
  Player& ann = world.addPlayer("ann");
  {
    engine::DeviceScope scope(ann.device());
    menuOf(ann).playOffline();
  }
  EXPECT_TRUE(ann.gm().offlineMode);
  EXPECT_TRUE(ann.gm().roomOwner);
  EXPECT_TRUE(ann.shown("MenuScene/TablesCanvas"));
  EXPECT_FALSE(ann.shown("MenuScene/GameTypeButtons/PrivateRoomButton"));
  // Going back has to clear the offline flag that playOffline() set, so the second half of the
  // test enters offline mode again before it picks a table.
  ann.tap("MenuScene/TablesCanvas/BackButton");
  EXPECT_FALSE(ann.gm().offlineMode);
  {
    engine::DeviceScope scope(ann.device());
    menuOf(ann).playOffline();
  }
  world.run(0.05);
  ann.tap("MenuScene/TablesCanvas/Table2_2000");
  // A tenth of a second is enough because nothing waits for a room, an opponent or a bot.
  world.run(0.1);
  EXPECT_EQ(ann.device().scenes().activeScene(), "GameScene");
  EXPECT_EQ(ann.gm().payoutCoins, 2000);
  EXPECT_EQ(ann.gm().requiredPlayers, 2);
  EXPECT_EQ(ann.rooms().currentRoom(), nullptr);
}

}  // namespace
}  // namespace lobby::test
