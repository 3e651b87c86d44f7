// The menu's friends window over the in-process server: rows, names, filter and removal.
#include <gtest/gtest.h>

#include "account/facebook_friends_menu.h"
#include "engine/game_object.h"
#include "match/game_manager.h"
#include "services/backend_service.h"
#include "social_world.h"

namespace account::test {
namespace {

const std::vector<std::string> kName{"FriendName"};

// Ann is the player whose window is opened in most tests, with anna and Bob as her friends. The
// tests count on anna standing in Row0 and Bob in Row1.
class FriendsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    a = &world.addPlayer("Ann");
    bob = &world.addPlayer("Bob");
    // The lower-case name gives the filter test a name that differs from its filter only by case.
    anna = &world.addPlayer("anna");
    befriend(world, *a, anna->id);
    befriend(world, *a, bob->id);
  }
  void open(Player& player) {
    player.tap("MenuScene/FriendsButton");
    // The list and the names come as answers from the server, so the world must run before the
    // rows can be read.
    world.run(1.0);
  }
  std::vector<std::string> rows(Player& player) { return shownRows(player, kFriendsList, kName); }

  LobbyWorld world;
  Player* a = nullptr;
  Player* bob = nullptr;
  Player* anna = nullptr;
};

TEST_F(FriendsWindow, ListsEveryFriendByItsRecordsName) {
  open(*a);
  EXPECT_TRUE(a->shown("MenuScene/FriendsWindow"));
  EXPECT_EQ(rows(*a), (std::vector<std::string>{"anna", "Bob"}));
  // The ids kept for status must stand in the same order as the rows.
  EXPECT_EQ(a->gm().friendsIDForStatus, (std::vector<std::string>{anna->id, bob->id}));
}

TEST_F(FriendsWindow, APlayerWithoutFriendsGetsAnEmptyWindow) {
  // Bob was added to Ann's friends in SetUp, yet his own list is empty: that friendship counts for
  // Ann's side only.
  open(*bob);
  EXPECT_TRUE(bob->shown("MenuScene/FriendsWindow"));
  EXPECT_TRUE(rows(*bob).empty());
}

TEST_F(FriendsWindow, FilterMatchesPartOfTheNameWhateverTheCase) {
  open(*a);
  // All filters are typed into the same open window, so each must also bring back rows the one
  // before it hid: after "B" has left only Bob, the empty filter shows both again.
  const struct {
    const char* filter;
    std::vector<std::string> shown;
  } cases[] = {{"B", {"Bob"}}, {"", {"anna", "Bob"}}, {"an", {"anna"}}, {"x", {}}, {"ANNA", {"anna"}}};
  for (const auto& c : cases) {
    a->type("MenuScene/FriendsWindow/FilterInputField", c.filter);
    EXPECT_EQ(rows(*a), c.shown) << "filter \"" << c.filter << "\"";
  }
}

// Rows are read by account id: a display name its owner set to anything changes nothing (the
// server itself refuses one that is another account's id).
TEST_F(FriendsWindow, ADisplayNameOfItsOwnersChoosingChangesNothing) {
  sim::Done renamed;
  // The success callback receives a string while Done's takes nothing, so the lambda drops it and
  // passes the call on.
  bob->phone->backend.updateDisplayName("anna", [&](const std::string&) { renamed.ok()(); }, renamed.err());
  // The rename must have been accepted before the window opens, or the rows would prove nothing
  // about it.
  ASSERT_TRUE(world.runUntil([&] { return renamed.calls > 0; }, 5) && renamed.succeeded);
  open(*a);
  EXPECT_EQ(rows(*a), (std::vector<std::string>{"anna", "Bob"}));
}

TEST_F(FriendsWindow, RemovalHidesTheRowAndTheFriendStaysGone) {
  open(*a);
  a->tap("MenuScene/FriendsWindow/List/Row1/DeleteFriend");
  EXPECT_EQ(textAt(*a, "MenuScene/RemoveFriendDialog/Text"), "Remove Bob from your friends?");
  a->tap("MenuScene/RemoveFriendDialog/ConfirmButton");
  world.run(1.0);
  EXPECT_EQ(rows(*a), (std::vector<std::string>{"anna"}));
  a->tap("MenuScene/FriendsWindow/CloseButton");
  world.run(0.1);
  EXPECT_FALSE(a->shown("MenuScene/FriendsWindow"));
  // Opening the window anew shows that the friend is really removed and that his row was not
  // merely hidden in the first window.
  open(*a);
  EXPECT_EQ(rows(*a), (std::vector<std::string>{"anna"}));
}

// The removal the backend refuses keeps the row and says so in the dialog.
TEST_F(FriendsWindow, ARefusedRemovalKeepsTheRowAndSaysSo) {
  open(*a);
  // The friendship is ended directly through the backend while the window still lists Bob. The
  // window's own removal then asks for a friend who is already gone, which is what makes the
  // backend refuse it.
  sim::Done removedElsewhere;
  a->phone->backend.removeFriend(bob->id, removedElsewhere.ok(), removedElsewhere.err());
  ASSERT_TRUE(world.runUntil([&] { return removedElsewhere.calls > 0; }, 5));
  a->tap("MenuScene/FriendsWindow/List/Row1/DeleteFriend");
  a->tap("MenuScene/RemoveFriendDialog/ConfirmButton");
  world.run(1.0);
  EXPECT_EQ(rows(*a), (std::vector<std::string>{"anna", "Bob"}));
  EXPECT_NE(textAt(*a, "MenuScene/RemoveFriendDialog/Result").find("could not be removed"), std::string::npos);
}

// A second opening replaces the first's rows; answers still on their way fill only their own row.
TEST_F(FriendsWindow, ReopeningLeavesOneRowPerFriend) {
  a->tap("MenuScene/FriendsButton");
  // Only 5 ms pass before the second tap, so answers to the first opening may still be under way.
  // The third tap comes a full second later, when the window has had time to fill.
  world.run(0.005);
  a->tap("MenuScene/FriendsButton");
  world.run(1.0);
  a->tap("MenuScene/FriendsButton");
  world.run(1.0);
  EXPECT_EQ(rows(*a), (std::vector<std::string>{"anna", "Bob"}));
}

TEST_F(FriendsWindow, AnAnswerForAnotherAccountFillsNoRow) {
  open(*a);
  FacebookFriendsMenu* menu = a->gm().facebookFriendsMenu;
  ASSERT_NE(menu, nullptr);
  // Row 0 is anna's, so a name that comes with Bob's id must not land there. Rows 7 and -1 lie
  // outside the two rows and must be ignored even though the id is a real friend's.
  menu->updateName(0, "forged", bob->id);
  menu->updateName(7, "outside", bob->id);
  menu->updateName(-1, "outside", bob->id);
  EXPECT_EQ(rows(*a), (std::vector<std::string>{"anna", "Bob"}));
}

TEST_F(FriendsWindow, StatusColoursEveryRowOfThatFriendAndOtherNumbersChangeNothing) {
  open(*a);
  FacebookFriendsMenu* menu = a->gm().facebookFriendsMenu;
  const std::string status = "MenuScene/FriendsWindow/List/Row1/StatusText";
  // Status 2 reads as Online and 0 as Offline, while 3 leaves the text as it was. Row0 stays blank
  // to the end because the updates carry only Bob's id.
  menu->updateFriendStatus(2, bob->id);
  EXPECT_EQ(textAt(*a, status), "Online");
  menu->updateFriendStatus(3, bob->id);
  EXPECT_EQ(textAt(*a, status), "Online");
  menu->updateFriendStatus(0, bob->id);
  EXPECT_EQ(textAt(*a, status), "Offline");
  EXPECT_EQ(textAt(*a, "MenuScene/FriendsWindow/List/Row0/StatusText"), "");
}

// Names are other players' text: controls dropped, long ones cut by characters.
TEST(FriendNames, ControlCharactersGoAndLongNamesAreCutByCharacters) {
  LobbyWorld world;
  Player& a = world.addPlayer("Ann");
  Player& b = world.addPlayer("B");
  Player& c = world.addPlayer("C");
  // The three control characters go before the cut is made: what is left starts "B[2JobbyTabl",
  // which is twelve characters, and the dots follow.
  rename(world, b, "B\x01\x1b[2Jobby\tTables-Everyone");
  // Each of these letters takes two bytes. Twelve of them are kept, where a cut at twelve bytes
  // would leave six.
  rename(world, c, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");
  befriend(world, a, b.id);
  befriend(world, a, c.id);
  a.tap("MenuScene/FriendsButton");
  world.run(1.0);
  EXPECT_EQ(shownRows(a, kFriendsList, kName),
            (std::vector<std::string>{"B[2JobbyTabl...",
                                      "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                                      "\xc3\xa9\xc3\xa9..."}));
}

}  // namespace
}  // namespace account::test
