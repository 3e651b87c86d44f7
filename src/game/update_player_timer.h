#pragma once

#include <vector>

#include "engine/component.h"

namespace engine {
class AudioSource;
class GameObject;
class Image;
}  // namespace engine

namespace match {
class GameManager;
}

namespace game {

// One seat's turn clock: a ring that empties over the turn, a warning sound
// below a quarter, and for the local player's clock the end of the turn when
// it runs out. The moments that matter (warning, zero) are timed calls, so
// virtual time can jump between them; a drawn client refreshes the ring
// every frame.
class UpdatePlayerTimer : public engine::Component {
 public:
  static constexpr double kWarningFill = 0.25;

  float playerTime = 20.0f;
  engine::Image* timer = nullptr;  // taken from the clock's own object when shown
  bool timeSoundsStarted = false;
  std::vector<engine::AudioSource*> audioSources;  // entry 0: the low-time warning
  engine::GameObject* GUIController = nullptr;
  bool myTimer = false;  // only the clock of screen position 0
  bool paused = false;

  void Start() override;
  bool wantsUpdate() const override;
  void Update(double deltaTime) override;

  // Stops the clock and its warning.
  void Pause();
  // Refills the clock and runs it.
  void restartTimer();
  // Shows or hides the clock object. Hiding refills it, unpauses it and
  // stops and re-arms the warning (every turn warns once); showing runs it
  // from where it stands.
  void setShown(bool shown);

  // The clock face now, 0..1.
  double fill() const;

 private:
  match::GameManager& gameManager();
  // Starts the current run and its next timed call (the warning or zero).
  void run();
  void stopRun();
  void armTimeUp(double delay);
  void refreshFace();
  void warn();
  void timeUp();

  double fill_ = 1.0;  // at runStart_
  double runStart_ = 0;
  bool running_ = false;
  static constexpr const char* kWarnCall = "WarnLowTime";
  static constexpr const char* kTimeUpCall = "TimeUp";
  double timeUpAt_ = 0;              // on the scheduler's clock
  const char* pending_ = nullptr;  // the timed call of the run, if any
  match::GameManager* gameManager_ = nullptr;
};

}  // namespace game
