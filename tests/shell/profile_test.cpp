// The menu's player card and the profile editor: what they show of a record
// and a saved profile on the in-process server.
#include <gtest/gtest.h>

#include <string>

#include "account/my_player_data.h"
#include "account/player_card.h"
#include "account/player_info_controller.h"
#include "account/static_game_variables_controller.h"
#include "engine/automation.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/text.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "services/service_hub.h"
#include "shell/edit_profile_controller.h"
#include "shell/profile_windows.h"
#include "sim/outcome.h"
#include "sim/sim_steps.h"

namespace shell::test {
namespace {

using account::MyPlayerData;
using Map = MyPlayerData::Map;

// Builds only the player card and the profile editor under a bare "Menu" object, without loading
// the menu scene. The account lives on the in-process server, while the player's record is put
// straight into the game manager, so a test can tell what was merely shown from what was really
// saved.
class Profile : public ::testing::Test {
 protected:
  // The device scope is opened before the body and held as a member, so GameManager::Instance()
  // and the built objects belong to this phone for the whole test.
  Profile() : phone_(world_.addPhone("ann", 0.02)), scope_(*phone_.device) {
    account_ = sim::signInGuest(world_, phone_, "5a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    services::ServiceHub::of(device()).backend = &phone_.backend;
    device().createRoot(std::string(account::StaticGameVariablesController::kObjectName))
        .addComponent<account::StaticGameVariablesController>();
    engine::GameObject& menu = device().createRoot("Menu");
    menuName_ = &menu.addChild("PlayerName");
    menuName_->addComponent<engine::Text>("Ann");
    menuAvatar_ = &menu.addChild("PlayerAvatar");
    menuAvatar_->addComponent<engine::Image>("avatar_0");
    card_ = &account::buildPlayerCard(menu);
    // The editor is given the menu's name and picture objects, which is how a save can change them
    // without the editor knowing any menu paths.
    editor_ = &buildProfileEditor(menu, menuName_, menuAvatar_);
    // The final true marks the record as the player's own, which also sets the game manager's name
    // and picture. Nothing is sent to the server, so "PlayerName" stays absent there until the
    // editor saves.
    gm().myPlayerData = MyPlayerData(Map{{"AvatarIndex", "2"}, {"PlayerName", "Ann"}, {"GamesPlayed", "8"},
                                         {"TwoPlayerWins", "2"}, {"FourPlayerWins", "1"}, {"coinsLeaderboard", "700"},
                                         {"TotalEarnings", "12000"}},
                                     true);
    device().runFor(0.05);
  }

  engine::Device& device() { return *phone_.device; }
  match::GameManager& gm() { return match::GameManager::Instance(); }
  std::string text(const std::string& path) {
    auto view = engine::Automation(device()).read(path);
    return view && view->text ? *view->text : "<none>";
  }
  // ASSERT leaves only this helper, so after a failed tap the calling test goes on and may report
  // further failures.
  void tap(const std::string& path) {
    std::string error;
    ASSERT_TRUE(engine::Automation(device()).tap(path, error)) << path << ": " << error;
  }
  // Reads the stored record over the backend and runs the world until the answer arrives. A failed
  // read gives an empty map, so a later at() on it throws while contains() just says false.
  services::UserData serverData() {
    sim::Outcome<services::UserData> read;
    phone_.backend.getUserData(account_.id, read.ok(), read.err());
    EXPECT_TRUE(world_.runUntil([&] { return read.calls > 0; }, 10));
    return read.value.value_or(services::UserData{});
  }
  // Switches the editor on directly, as no menu button is needed here, and lets a moment pass so
  // that it can fill its fields before they are read or typed into.
  void openEditor() {
    editor_->gameObject().setActive(true);
    device().runFor(0.05);
  }

  // The order counts: the phone is a reference into the world, and the scope needs the phone's
  // device. Destruction runs backwards, so the scope ends before the world goes.
  sim::SimWorld world_;
  sim::Phone& phone_;
  engine::DeviceScope scope_;
  sim::Account account_;
  engine::GameObject* menuName_ = nullptr;
  engine::GameObject* menuAvatar_ = nullptr;
  account::PlayerInfoController* card_ = nullptr;
  EditProfileController* editor_ = nullptr;
};

TEST_F(Profile, SavedNameAndPictureReachTheServerTheMenuAndTheGameManager) {
  openEditor();
  EXPECT_EQ(editor_->changeName->text(), "Ann");
  tap("Menu/ProfileEditor/Avatars/Avatar5");
  std::string error;
  ASSERT_TRUE(engine::Automation(device()).type("Menu/ProfileEditor/NameInput", "Annie", error)) << error;
  tap("Menu/ProfileEditor/SaveButton");
  world_.run(1.0);
  const services::UserData stored = serverData();
  EXPECT_EQ(stored.at("PlayerName"), "Annie");
  EXPECT_EQ(stored.at("AvatarIndex"), "5");
  EXPECT_EQ(gm().nameMy, "Annie");
  EXPECT_EQ(gm().avatarMy, "avatar_5");
  EXPECT_EQ(text("Menu/PlayerName"), "Annie");
  EXPECT_EQ(menuAvatar_->getComponent<engine::Image>()->picture, "avatar_5");
  EXPECT_FALSE(editor_->gameObject().activeSelf());
}

// The cases are no name, blanks only, and a tab inside a word, so a control character is refused
// even when the name is long enough.
TEST_F(Profile, ARefusedNameKeepsTheEditorOpenWithTheReasonAndWritesNothing) {
  for (const char* name : {"", "   ", "tab\there"}) {
    SCOPED_TRACE(name);
    openEditor();
    std::string error;
    ASSERT_TRUE(engine::Automation(device()).type("Menu/ProfileEditor/NameInput", name, error)) << error;
    tap("Menu/ProfileEditor/SaveButton");
    world_.run(0.5);
    EXPECT_TRUE(editor_->gameObject().activeSelf());
    EXPECT_TRUE(device().findPath("Menu/ProfileEditor/NameProblem")->activeSelf());
    EXPECT_NE(text("Menu/ProfileEditor/NameProblem"), "");
    EXPECT_EQ(gm().nameMy, "Ann");
    // The server never had a name for this account, so a missing key proves that no write got
    // through. Comparing with "Ann" would not work, as that name exists only on the phone.
    EXPECT_FALSE(serverData().contains("PlayerName"));
  }
}

TEST_F(Profile, OnlyBuiltInAvatarsWithoutASocialPictureAndTheChoiceFramedGreen) {
  openEditor();
  const engine::GameObject* grid = device().findPath("Menu/ProfileEditor/Avatars");
  // The 1u turns the int constant into an unsigned value, to match the type of size().
  EXPECT_EQ(grid->children().size(), account::StaticGameVariablesController::kBuiltInAvatars * 1u);
  EXPECT_EQ(grid->child("AvatarFb"), nullptr);
  auto frame = [&](const char* name) { return grid->child(name)->getComponent<engine::Image>()->tint; };
  // The fixture's record has AvatarIndex 2, so that picture is framed on opening. The tap below
  // moves the frame at once, without a save.
  EXPECT_EQ(frame("Avatar2"), EditProfileController::kChosen);
  EXPECT_EQ(frame("Avatar0"), EditProfileController::kOther);
  tap("Menu/ProfileEditor/Avatars/Avatar4");
  EXPECT_EQ(frame("Avatar4"), EditProfileController::kChosen);
  EXPECT_EQ(frame("Avatar2"), EditProfileController::kOther);
}

TEST_F(Profile, TheOwnCardOffersEditAndAnOpponentsCardOffersFriendship) {
  // The name ends in a control character, so the card has to show "Player" in its place.
  auto opponent = std::make_shared<match::PlayerObject>("Bob\x07", "bob-id", "avatar_3");
  opponent->data = MyPlayerData(Map{{"GamesPlayed", "200"}, {"TwoPlayerWins", "59"}, {"FourPlayerWins", "0"}});
  // Seat 0 may be null because the player's own card is filled from the game manager's record and
  // not from the seat list.
  gm().playerObjects = {nullptr, opponent};
  card_->ShowPlayerInfo(0);
  EXPECT_EQ(text("Menu/PlayerCard/Window/Name"), "Ann");
  // 2 + 1 wins in 8 games are 37.5 %, shown as 38, so the value is not simply cut off. The
  // opponent's 59 of 200 are 29.5 % on paper but must show 29, so changing the number type or the
  // order of the calculation can break one of the two.
  EXPECT_EQ(text("Menu/PlayerCard/Window/WinRate/Value"), "38%");
  EXPECT_EQ(text("Menu/PlayerCard/Window/GamesWon/Value"), "3");
  EXPECT_EQ(text("Menu/PlayerCard/Window/Coins/Value"), "700");
  EXPECT_TRUE(device().findPath("Menu/PlayerCard/Window/EditProfileButton")->activeSelf());
  EXPECT_FALSE(device().findPath("Menu/PlayerCard/Window/AddFriendButton")->activeSelf());
  card_->ShowPlayerInfo(1);
  EXPECT_EQ(text("Menu/PlayerCard/Window/Name"), "Player");
  EXPECT_EQ(text("Menu/PlayerCard/Window/WinRate/Value"), "29%");
  EXPECT_FALSE(device().findPath("Menu/PlayerCard/Window/EditProfileButton")->activeSelf());
  EXPECT_TRUE(device().findPath("Menu/PlayerCard/Window/AddFriendButton")->activeSelf());
  // Leaves no null seat in the game manager when the fixture is torn down.
  gm().playerObjects.clear();
}

// An empty record has no games to divide by, so the win rate must come out as "0%" and the picture
// must fall back to the first one.
TEST_F(Profile, ARecordNotLoadedShowsNoGamesAndADefaultPicture) {
  card_->ShowPlayerInfo("", "Cid", MyPlayerData());
  EXPECT_EQ(text("Menu/PlayerCard/Window/GamesPlayed/Value"), "0");
  EXPECT_EQ(text("Menu/PlayerCard/Window/WinRate/Value"), "0%");
  EXPECT_EQ(card_->avatar->getComponent<engine::Image>()->picture, "avatar_0");
}

TEST_F(Profile, AnAvatarIndexOutOfRangeOrFbWithoutASocialPictureShowsTheFirstAvatar) {
  for (const char* index : {"99", "-1", "fb", "x"}) {
    // The object is not read afterwards; building it with true is what sets the game manager's
    // picture. The four values are too high, negative, the social picture when there is none, and
    // no number at all.
    MyPlayerData own(Map{{"AvatarIndex", index}, {"PlayerName", "Ann"}}, true);
    EXPECT_EQ(gm().avatarMy, "avatar_0") << index;
  }
}

}  // namespace
}  // namespace shell::test
