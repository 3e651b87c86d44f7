/*
 * Keeps one dialog holder alive across scene loads and reachable through GameManager, and opens
 * its canvas at once when the platform reports no network.
 */
#include "account/connection_lost_controller.h"

#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/platform.h"
#include "match/game_manager.h"

namespace account {

void ConnectionLostController::Start() {
  device().dontDestroyOnLoad(gameObject());
  match::GameManager::Instance().connectionLost = this;
  if (!device().platform().reachable()) showDialog();
}

void ConnectionLostController::OnDestroy() {
  auto& gm = match::GameManager::Instance();
  // Another controller may have registered since, and its pointer must stay.
  if (gm.connectionLost == this) gm.connectionLost = nullptr;
}

void ConnectionLostController::showDialog() {
  if (canvas) canvas->setActive(true);
}

void ConnectionLostController::closeApp() { device().platform().quit(); }

void ConnectionLostController::destroy() { gameObject().destroy(); }

}  // namespace account
