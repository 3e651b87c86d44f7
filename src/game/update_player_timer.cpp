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

void UpdatePlayerTimer::Start() {
  timer = gameObject().getComponent<engine::Image>();
  if (gameObject().activeInHierarchy() && !paused) run();
}

bool UpdatePlayerTimer::wantsUpdate() const { return running_ && device().options().realTime; }

void UpdatePlayerTimer::Update(double) { refreshFace(); }

double UpdatePlayerTimer::fill() const {
  if (!running_) return fill_;
  return std::max(0.0, fill_ - (device().time() - runStart_) / playerTime);
}

void UpdatePlayerTimer::refreshFace() {
  if (timer) timer->fillAmount = fill();
}

// The warning sounds once a turn, when the clock is below a quarter, and the end comes at
// zero; both are due moments of the game clock.
void UpdatePlayerTimer::run() {
  stopRun();
  playerTime = static_cast<float>(device().singleton<match::GameManager>().playerTime);
  runStart_ = device().time();
  running_ = true;
  if (!timeSoundsStarted && fill_ >= kWarningFill)
    invoke("WarnLowTime", (fill_ - kWarningFill) * playerTime, [this] { warn(); });
  if (fill_ > 0) invoke("TimeUp", fill_ * playerTime, [this] { timeUp(); });
  refreshFace();
}

void UpdatePlayerTimer::stopRun() {
  if (running_) fill_ = fill();
  running_ = false;
  cancelInvoke("WarnLowTime");
  cancelInvoke("TimeUp");
}

void UpdatePlayerTimer::warn() {
  if (!audioSources.empty() && audioSources[0]) audioSources[0]->play();
  timeSoundsStarted = true;
}

// The clock stays empty afterwards, so the local turn is handed on once; a
// clock of another seat only shows zero until that seat's device hands over.
void UpdatePlayerTimer::timeUp() {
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
