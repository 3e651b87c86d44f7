/*
 * Fills the profile editor with the player's name and one button per picture on offer, and keeps
 * the pending choice in avatarIndex until Save. Start builds the buttons through addButton, whose
 * tap listener calls ClickButton; that changes only avatarIndex and the frame colours. Save checks
 * the name first, then writes name and picture to the player data and to GameManager, and copies
 * them into the menu's own objects.
 */
#include "shell/edit_profile_controller.h"

#include "account/my_player_data.h"
#include "account/player_name_check.h"
#include "account/static_game_variables_controller.h"
#include "engine/button.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/text.h"
#include "match/game_manager.h"
#include "shell/profile_picture_controller.h"

namespace shell {
namespace {

using account::MyPlayerData;
using account::StaticGameVariablesController;

void tint(engine::GameObject* object, engine::Color colour) {
  if (auto* image = object ? object->getComponent<engine::Image>() : nullptr) image->tint = colour;
}

}  // namespace

void EditProfileController::Start() {
  match::GameManager& gm = match::GameManager::Instance();
  avatarIndex = gm.myPlayerData.GetAvatarIndex();
  if (changeName) changeName->setText(gm.nameMy);
  if (nameProblemText) nameProblemText->setActive(false);
  engine::GameObject* holder = device().find(StaticGameVariablesController::kObjectName);
  staticController = holder ? holder->getComponent<StaticGameVariablesController>() : nullptr;
  // Name and avatarIndex are set by now, so without a template or grid the editor still renames
  // and Save writes the stored picture back.
  if (!buttonPrefab || !gridView) return;
  if (!gm.facebookAvatar.empty()) addButton("fb", gm.facebookAvatar);
  // The social picture comes from GameManager alone, so its button is made even when the
  // controller was not found.
  if (!staticController) return;
  for (std::size_t i = 0; i < staticController->avatars.size(); ++i) {
    // The value is the list position as decimal text, the form avatarIndex has: the third avatar
    // gets "2" and its object the name "Avatar2".
    addButton(std::to_string(i), staticController->avatars[i]);
  }
}

void EditProfileController::OnEnable() {
  if (changeName) changeName->setText(match::GameManager::Instance().nameMy);
  if (nameProblemText) nameProblemText->setActive(false);
}

void EditProfileController::addButton(const std::string& value, const std::string& picture) {
  ProfilePictureController& button = buttonPrefab(*gridView);
  button.gameObject().setName(value == "fb" ? "AvatarFb" : "Avatar" + value);
  if (auto* image = button.picture ? button.picture->getComponent<engine::Image>() : nullptr) image->picture = picture;
  tint(button.frame, value == avatarIndex ? kChosen : kOther);
  if (auto* tap = button.gameObject().getComponent<engine::Button>()) {
    // The listener runs long after this call, so it keeps its own copy of the value and of the
    // frame pointer.
    tap->addListener([this, value, frame = button.frame] { ClickButton(value, frame); });
  }
  // A null frame may be stored here, since tint skips null objects.
  buttons.push_back(button.frame);
}

void EditProfileController::ClickButton(const std::string& value, engine::GameObject* border) {
  avatarIndex = value;
  // Every frame goes back to white first, so the earlier choice need not be remembered.
  for (engine::GameObject* frame : buttons) tint(frame, kOther);
  tint(border, kChosen);
}

// A picture that is no longer on offer (an index beyond the avatars, "fb"
// without a social picture) shows the first avatar.
void EditProfileController::Save() {
  const std::string name = changeName ? changeName->text() : std::string();
  // The name is checked before anything is written: a refusal leaves the player data, GameManager
  // and the menu as they were.
  if (auto problem = account::playerNameProblem(name)) {
    if (nameProblemText) {
      nameProblemText->setActive(true);
      if (auto* text = nameProblemText->getComponent<engine::Text>()) text->text = *problem;
    }
    return;
  }
  match::GameManager& gm = match::GameManager::Instance();
  gm.myPlayerData.UpdateUserData({{std::string(MyPlayerData::AvatarIndexKey), avatarIndex},
                                  {std::string(MyPlayerData::PlayerName), name}});
  gm.nameMy = name;
  if (auto* text = PlayerNameMain ? PlayerNameMain->getComponent<engine::Text>() : nullptr) text->text = name;
  const bool social = avatarIndex == "fb" && !gm.facebookAvatar.empty();
  gm.avatarMy = social ? gm.facebookAvatar : StaticGameVariablesController::builtInAvatar(avatarIndex);
  if (auto* image = PlayerAvatarMain ? PlayerAvatarMain->getComponent<engine::Image>() : nullptr) {
    image->picture = gm.avatarMy;
  }
  if (nameProblemText) nameProblemText->setActive(false);
  gameObject().setActive(false);
}

}  // namespace shell
