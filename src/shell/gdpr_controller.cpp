/*
 * Shows the consent dialog at start and turns either answer into stored preferences. Both buttons
 * go through answer, which writes the value and the two marks in one save; consentGiven is static,
 * so other code can read the result without this component.
 */
#include "shell/gdpr_controller.h"

#include "config/static_strings.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/prefs.h"

namespace shell {

using config::GDPR_Strings;

// Marked only once answered: a dialog closed with the game unanswered comes
// back at the next start.
void GDPR_Controller::Start() {
  const engine::Prefs& prefs = device().prefs();
  if (CookiesDialog && (prefs.getInt(kShownPref) == 0 || !prefs.hasKey(GDPR_Strings::playerPrefsKey))) {
    CookiesDialog->setActive(true);
  }
}

void GDPR_Controller::openPolicy() {
  if (!device().platform().openUrl(policyUrl)) device().log().warn("Privacy policy could not be opened");
}

void GDPR_Controller::GDPRAccepted() { answer(1); }

void GDPR_Controller::GDPRDeclined() { answer(0); }

void GDPR_Controller::answer(int value) {
  engine::Prefs& prefs = device().prefs();
  // A refusal is stored as 0, so Start has to ask hasKey: the value alone would not tell it from
  // no answer.
  prefs.setInt(std::string(GDPR_Strings::playerPrefsKey), value);
  prefs.setInt(kShownPref, 1);
  prefs.setInt(kCookiesPref, 1);
  prefs.save();
  if (CookiesDialog) CookiesDialog->setActive(false);
}

bool GDPR_Controller::consentGiven(engine::Device& device) {
  return device.prefs().getInt(GDPR_Strings::playerPrefsKey) == 1;
}

}  // namespace shell
