/*
 * Sets up the start scene by writing the configured coin amounts into the login labels and
 * choosing between splash and login canvas.
 */
#include "account/start_script_controller.h"

#include <string>

#include "account/pref_keys.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/prefs.h"
#include "engine/text.h"
#include "config/static_strings.h"

namespace account {

void StartScriptController::Start() {
  if (fbLoginCoinText) fbLoginCoinText->text = std::to_string(config::StaticStrings::initCoinsCountFacebook);
  if (guestLoginCoinText) guestLoginCoinText->text = std::to_string(config::StaticStrings::initCoinsCountGuest);
  // Only the presence of the key counts, not which kind of sign-in it names.
  const bool signedInBefore = device().prefs().hasKey(pref_keys::LoggedType);
  if (splashCanvas) splashCanvas->setActive(signedInBefore);
  if (LoginCanvas) LoginCanvas->setActive(!signedInBefore);
}

}  // namespace account
