/*
 * Builds the hidden profile editor and hands its parts to an EditProfileController, which runs it
 * from then on. The avatar grid starts empty: the controller receives addAvatarButton as a
 * function and can call it for each picture it wants to offer. Saving goes through the controller,
 * while the close button only hides the window.
 */
#include "shell/profile_windows.h"

#include <string>

#include "economy/window_parts.h"
#include "engine/button.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/text.h"
#include "shell/edit_profile_controller.h"
#include "shell/profile_picture_controller.h"

namespace shell {
namespace {

using economy::addBox;
using economy::addButton;
using economy::addLabel;
using economy::addPicture;

constexpr double kAvatarButton = 200;

ProfilePictureController& addAvatarButton(engine::GameObject& grid) {
  // The number of children is the next free index, so the grid must hold nothing but avatar
  // buttons. They fill rows of four: k = 5 is column 1, row 1, at (-110, 0). Three rows fit the
  // 700-high grid.
  const int k = static_cast<int>(grid.children().size());
  engine::GameObject& button =
      addPicture(grid, "Avatar" + std::to_string(k), "avatar_frame",
                 {-330 + (k % 4) * 220.0, 220 - (k / 4) * 220.0}, {kAvatarButton, kAvatarButton});
  button.addComponent<engine::Button>();
  auto& controller = button.addComponent<ProfilePictureController>();
  // The button object is itself the frame; the picture on top is 30 smaller, which leaves a
  // 15-wide border visible all round.
  controller.frame = &button;
  controller.picture = &addPicture(button, "Picture", "", {0, 0}, {kAvatarButton - 30, kAvatarButton - 30});
  return controller;
}

}  // namespace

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
