#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "economy/fortune_wheel_sector.h"
#include "engine/component.h"

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine

namespace economy {

// The fortune wheel window: a free spin once per waiting period, else a paid
// one, turning for four seconds onto a sector drawn by weight.
//
// A spin's whole effect on the record is one write made as it starts: the
// charge or the new free-spin time together with the prize, so leaving the
// window or the game mid-spin loses nothing. The wait is timed by the server's
// clock (WheelClock), not the device's.
class FortuneWheelManager : public engine::Component {
 public:
  static constexpr double kSpinSeconds = 4.0;
  static constexpr const char* kLastFreePref = "LastFreeTurnTimeTicks";

  std::vector<FortuneWheelSector> Sectors;
  engine::GameObject* Circle = nullptr;
  int TurnCost = 300;
  bool IsPaidTurnEnabled = true;
  bool IsFreeTurnEnabled = true;
  int TimerMaxHours = 0;
  int TimerMaxMinutes = 0;
  int TimerMaxSeconds = 10;
  engine::Button* FreeTurnButton = nullptr;
  engine::Button* PaidTurnButton = nullptr;
  engine::GameObject* FreeTurnIndicator = nullptr;
  engine::GameObject* TimeToFreeTurnIndicator = nullptr;
  engine::GameObject* NextTurnTimerWrapper = nullptr;
  engine::Text* NextFreeTurnTimerText = nullptr;
  engine::Text* CurrentCoinsText = nullptr;
  engine::Text* DeltaCoinsText = nullptr;

  // Window start: the stored free time from the backend, the amounts, the
  // sector labels and the countdown; asks the wheel clock for the time.
  void Start() override;
  bool wantsUpdate() const override { return true; }
  // Buttons, countdown and the running spin.
  void Update(double deltaTime) override;

  // The spin button: a due free spin, else a paid one when affordable; nothing
  // while a spin runs.
  void TurnWheelButtonClick();
  // Draws the sector, writes the spin's effect and starts the wheel turning.
  void TurnWheel(bool isFree);
  // Shows a reward the spin has already credited: "+N" and the amount rising.
  void RewardCoins(int awardCoins);
  // Restarts the countdown from the stored time of the last free spin.
  void SetNextFreeTime();
  // Shows the time left, or "Ready!" once the free spin is due.
  void UpdateFreeTurnTimer();
  void ShowTurnButtons();
  void EnableButton(engine::Button* button);
  void DisableButton(engine::Button* button);

  // The sector a draw of r (1 .. total weight) lands on: the first whose
  // running weight reaches r; nullopt for no positive weight or r outside.
  static std::optional<std::size_t> sectorForDraw(const std::vector<FortuneWheelSector>& sectors, int r);
  // "{hours:00}:{minutes:00}:{seconds:00}" of a time left, hours in total (26:00:05).
  static std::string countdownText(std::int64_t ticksLeft);
  bool spinning() const { return _isStarted; }
  bool freeTurnAvailable() const { return _isFreeTurnAvailable; }
  float rotation() const;

 private:
  void advanceSpin(double deltaTime);
  void advanceAmount(double deltaTime);
  void showDelta(const std::string& text);
  void startAmountAnimation();
  std::optional<std::int64_t> storedLastFree() const;
  std::int64_t waitTicks() const;

  int _currentCoinsAmount = 1000;
  int _previousCoinsAmount = 0;
  bool _isStarted = false;
  float _startAngle = 0;
  float _finalAngle = 0;
  float _currentLerpRotationTime = 0;
  std::optional<std::size_t> _finalSector;
  std::optional<std::int64_t> _nextFreeTurnTime;
  bool _isFreeTurnAvailable = false;
  int _timerRemainingHours = 0;
  int _timerRemainingMinutes = 0;
  int _timerRemainingSeconds = 0;
  double amountTime_ = -1;  // seconds into the amount animation; < 0 when none runs
};

}  // namespace economy
