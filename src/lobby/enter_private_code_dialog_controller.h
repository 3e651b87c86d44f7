#pragma once

#include "engine/component.h"

namespace engine {
class Button;
class GameObject;
class InputField;
}  // namespace engine

namespace lobby {

class GameConfigrationController;

// The dialog where a player types a private room's eight-digit code.
class EnterPrivateCodeDialogController : public engine::Component {
 public:
  static constexpr std::size_t kCodeLength = 8;

  engine::InputField* inputField = nullptr;
  engine::GameObject* confirmationText = nullptr;
  engine::Button* joinButton = nullptr;
  GameConfigrationController* GameConfiguration = nullptr;
  engine::GameObject* failedDialog = nullptr;

  // Shows the dialog with an empty code and joining not yet usable.
  void Show();
  // Keeps the first eight digits only; joining is usable from the eighth on.
  void onValueChanged();
  // Looks the code up among the lobby's rooms, checks the fee, joins.
  void JoinByRoomID();
};

}  // namespace lobby
