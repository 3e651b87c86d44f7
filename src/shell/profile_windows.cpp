#include "shell/profile_windows.h"

#include <string>

#include "economy/window_parts.h"
#include "engine/button.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/text.h"
#include "shell/edit_profile_controller.h"
#include "shell/player_info_controller.h"
#include "shell/profile_picture_controller.h"

namespace shell {
namespace {

using economy::addBox;
using economy::addButton;
using economy::addLabel;
using economy::addPicture;

constexpr double kAvatarButton = 200;

// One "Label: value" row of the card; returns the row.
engine::GameObject& addRow(engine::GameObject& window, const char* name, const char* label, int row) {
  engine::GameObject& line = addBox(window, name, {0, 180 - row * 100.0}, {820, 90});
  addLabel(line, "Label", label, {-200, 0}, {420, 90}, 40);
  addLabel(line, "Value", "0", {250, 0}, {300, 90}, 44);
  return line;
}

ProfilePictureController& addAvatarButton(engine::GameObject& grid) {
  const int k = static_cast<int>(grid.children().size());
  engine::GameObject& button =
      addPicture(grid, "Avatar" + std::to_string(k), "avatar_frame",
                 {-330 + (k % 4) * 220.0, 220 - (k / 4) * 220.0}, {kAvatarButton, kAvatarButton});
  button.addComponent<engine::Button>();
  auto& controller = button.addComponent<ProfilePictureController>();
  controller.frame = &button;
  controller.picture = &addPicture(button, "Picture", "", {0, 0}, {kAvatarButton - 30, kAvatarButton - 30});
  return controller;
}

}  // namespace

PlayerInfoController& buildPlayerCard(engine::GameObject& parent) {
  engine::GameObject& holder = parent.addChild("PlayerCard");
  auto& card = holder.addComponent<PlayerInfoController>();
  engine::GameObject& window = addPicture(holder, "Window", "window_frame", {0, 0}, {960, 1400});
  card.window = &window;
  card.avatar = &addPicture(window, "Avatar", "avatar_0", {0, 500}, {260, 260});
  card.playername = &addLabel(window, "Name", "", {0, 320}, {800, 90}, 56);
  card.TotalEarningsValue = addRow(window, "TotalEarnings", "Total earnings", 0).child("Value");
  card.CurrentMoneyValue = addRow(window, "Coins", "Coins", 1).child("Value");
  card.GamesPlayedValue = addRow(window, "GamesPlayed", "Games played", 2).child("Value");
  card.GamesWonValue = addRow(window, "GamesWon", "Games won", 3).child("Value");
  card.WinRateValue = addRow(window, "WinRate", "Win rate", 4).child("Value");
  card.TwoPlayerWinsValue = addRow(window, "TwoPlayerWins", "Two-player wins", 5).child("Value");
  engine::GameObject& four = addRow(window, "FourPlayerWins", "Four-player wins", 6);
  card.FourPlayerWinsValue = four.child("Value");
  card.FourPlayerWinsText = four.child("Label");
  card.addFriendButton = &addButton(window, "AddFriendButton", "Add friend", {-200, -560}, {360, 110}, [] {});
  card.editProfileButton = &addButton(window, "EditProfileButton", "Edit", {-200, -560}, {360, 110}, [] {});
  card.EditButton = card.editProfileButton;
  addButton(window, "CloseButton", "X", {400, 620}, {110, 110}, [&window] { window.setActive(false); });
  window.setActive(false);
  return card;
}

EditProfileController& buildProfileEditor(engine::GameObject& parent, engine::GameObject* menuName,
                                          engine::GameObject* menuAvatar) {
  engine::GameObject& window = addPicture(parent, "ProfileEditor", "window_frame", {0, 0}, {1000, 1500});
  auto& editor = window.addComponent<EditProfileController>();
  addLabel(window, "Title", "Your profile", {0, 650}, {700, 100}, 60);
  engine::GameObject& input = addPicture(window, "NameInput", "input_field", {0, 500}, {800, 110});
  editor.changeName = &input.addComponent<engine::InputField>();
  editor.nameProblemText = &addLabel(window, "NameProblem", "", {0, 410}, {800, 60}, 34);
  editor.nameProblemText->getComponent<engine::Text>()->color = {0.85, 0.1, 0.1, 1};
  editor.gridView = &addBox(window, "Avatars", {0, -60}, {900, 700});
  editor.buttonPrefab = addAvatarButton;
  editor.PlayerNameMain = menuName;
  editor.PlayerAvatarMain = menuAvatar;
  addButton(window, "SaveButton", "Save", {0, -600}, {400, 120}, [&editor] { editor.Save(); });
  addButton(window, "CloseButton", "X", {420, 650}, {110, 110}, [&window] { window.setActive(false); });
  window.setActive(false);
  return editor;
}

}  // namespace shell
