#pragma once

#include <string>

#include "engine/component.h"

namespace engine {
class Device;
class GameObject;
}  // namespace engine

namespace shell {

// The data-protection dialog: shown at start until the player has answered
// it, the answer stored for the code that needs consent (the ads) to read.
// The dialog also stands for the menu's cookies notice: an answer marks both
// as shown.
class GDPR_Controller : public engine::Component {
 public:
  static constexpr const char* kShownPref = "GPDR_DIALOG";
  static constexpr const char* kCookiesPref = "CookiesDialog";

  std::string policyUrl;
  engine::GameObject* CookiesDialog = nullptr;

  // Shows the dialog while it has not been answered on this install.
  void Start() override;
  // Opens the privacy policy outside the game.
  void openPolicy();
  // The dialog's buttons: the answer is stored (1 accepted, 0 declined), the
  // dialog marked as answered and closed.
  void GDPRAccepted();
  void GDPRDeclined();

  // Whether the player accepted; no answer counts as declined.
  static bool consentGiven(engine::Device& device);

 private:
  void answer(int value);
};

}  // namespace shell
