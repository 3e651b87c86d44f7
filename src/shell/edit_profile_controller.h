#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/vec.h"

namespace account {
class StaticGameVariablesController;
}
namespace engine {
class GameObject;
class InputField;
}  // namespace engine

namespace shell {

class ProfilePictureController;

// The profile editor: the player's name and picture, chosen from the
// built-in avatars or the social picture. A name that breaks the name rule
// is refused with the reason shown and the editor left open.
class EditProfileController : public engine::Component {
 public:
  // Makes one avatar button under the grid.
  using ButtonTemplate = std::function<ProfilePictureController&(engine::GameObject& grid)>;
  static constexpr engine::Color kChosen{0, 1, 0, 1};
  static constexpr engine::Color kOther{1, 1, 1, 1};

  engine::InputField* changeName = nullptr;
  engine::GameObject* gridView = nullptr;
  ButtonTemplate buttonPrefab;
  engine::GameObject* PlayerNameMain = nullptr;
  engine::GameObject* PlayerAvatarMain = nullptr;
  // Shows why a name was refused.
  engine::GameObject* nameProblemText = nullptr;
  std::string avatarIndex;
  account::StaticGameVariablesController* staticController = nullptr;
  std::vector<engine::GameObject*> buttons;

  // The stored choice, the shown name and one button per picture on offer.
  void Start() override;
  // Opened again: the name as it is now, no old refusal.
  void OnEnable() override;
  // Chooses the picture of `value` ("fb" or a decimal index); `border` turns green.
  void ClickButton(const std::string& value, engine::GameObject* border);
  // Stores name and picture, shows them in the menu and closes the editor.
  void Save();

 private:
  void addButton(const std::string& value, const std::string& picture);
};

}  // namespace shell
