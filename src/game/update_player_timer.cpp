#include "game/update_player_timer.h"

#include <algorithm>

#include "engine/audio_source.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/log.h"
#include "game/game_gui_controller.h"
#include "match/game_manager.h"

namespace game {

// The device's match record outlives every scene object, so it is looked up once.
match::GameManager& UpdatePlayerTimer::gameManager() {
  if (!gameManager_) gameManager_ = &device().singleton<match::GameManager>();
  return *gameManager_;
}

void UpdatePlayerTimer::Start() {
  timer = gameObject().getComponent<engine::Image>();
  if (gameObject().activeInHierarchy() && !paused) run();
}

// On virtual time the face is refreshed only at the clock's own moments, so
// the clock keeps the base answer there and stays out of every frame's pass.
bool UpdatePlayerTimer::wantsUpdate() const {
  if (!device().options().realTime) return Component::wantsUpdate();
  return running_;
}

void UpdatePlayerTimer::Update(double) { refreshFace(); }

double UpdatePlayerTimer::fill() const {
  if (!running_) return fill_;
  return std::max(0.0, fill_ - (device().time() - runStart_) / playerTime);
}

void UpdatePlayerTimer::refreshFace() {
  if (timer) timer->fillAmount = fill();
}

// The warning sounds once a turn, when the clock is below a quarter, and the end comes at
// zero; both are due moments of the game clock. A run is nearly always stopped
// long before its warning, so only the next of the two is pending: the warning
// arms the end, at the moment fixed when the run started.
void UpdatePlayerTimer::run() {
  stopRun();
  playerTime = static_cast<float>(gameManager().playerTime);
  runStart_ = device().time();
  running_ = true;
  timeUpAt_ = device().scheduler().now() + fill_ * playerTime;
  if (!timeSoundsStarted && fill_ >= kWarningFill) {
    pending_ = kWarnCall;
    invoke(kWarnCall, (fill_ - kWarningFill) * playerTime, [this] { warn(); });
  } else if (fill_ > 0) {
    armTimeUp(fill_ * playerTime);
  }
  refreshFace();
}

void UpdatePlayerTimer::armTimeUp(double delay) {
  pending_ = kTimeUpCall;
  invoke(kTimeUpCall, delay, [this] { timeUp(); });
}

void UpdatePlayerTimer::stopRun() {
  if (running_) fill_ = fill();
  running_ = false;
  if (pending_) cancelInvoke(pending_);
  pending_ = nullptr;
}

void UpdatePlayerTimer::warn() {
  pending_ = nullptr;
  if (!audioSources.empty() && audioSources[0]) audioSources[0]->play();
  timeSoundsStarted = true;
  armTimeUp(timeUpAt_ - device().scheduler().now());
}

// The clock stays empty afterwards, so the local turn is handed on once; a
// clock of another seat only shows zero until that seat's device hands over.
void UpdatePlayerTimer::timeUp() {
  pending_ = nullptr;
  fill_ = 0;
  running_ = false;
  refreshFace();
  device().log().info("TIME 0");
  if (!audioSources.empty() && audioSources[0]) audioSources[0]->stop();
  if (!myTimer) return;
  device().log().info("Timer call finish turn");
  if (auto* controller = GUIController ? GUIController->getComponent<GameGUIController>() : nullptr)
    controller->SendFinishTurn();
}

void UpdatePlayerTimer::Pause() {
  paused = true;
  stopRun();
  refreshFace();
  if (!audioSources.empty() && audioSources[0]) audioSources[0]->stop();
}

void UpdatePlayerTimer::restartTimer() {
  paused = false;
  fill_ = 1.0;
  if (gameObject().activeInHierarchy()) {
    run();
  } else {
    refreshFace();
  }
}

void UpdatePlayerTimer::setShown(bool shown) {
  const bool wasShown = gameObject().activeSelf();
  if (shown == wasShown) return;
  gameObject().setActive(shown);
  if (!shown) {
    stopRun();
    fill_ = 1.0;
    paused = false;
    timeSoundsStarted = false;
    refreshFace();
    if (!audioSources.empty() && audioSources[0]) audioSources[0]->stop();
    return;
  }
  timer = gameObject().getComponent<engine::Image>();
  if (!paused) run();
}

}  // namespace game
