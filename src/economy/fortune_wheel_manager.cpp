/*
 * Runs the fortune wheel: the wait for a free spin, the weighted draw, the turning and the coin
 * display. Update drives the buttons, timer, spin and amount, while a click passes through
 * TurnWheelButtonClick to TurnWheel. The player's record and the shown amount are separate states:
 * TurnWheel settles the record in one step, and _currentCoinsAmount follows through the cost and
 * RewardCoins. WheelClock may have no time yet, so times are optional.
 */
#include "economy/fortune_wheel_manager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "account/my_player_data.h"
#include "economy/wheel_clock.h"
#include "engine/button.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/text.h"
#include "match/game_manager.h"

namespace economy {
namespace {

using account::MyPlayerData;

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr double kDeltaShownSeconds = 1.0;
constexpr double kAmountSeconds = 0.5;
// Five whole turns in degrees, added to the stop angle.
constexpr double kFullTurns = 1800;

MyPlayerData& record() { return match::GameManager::Instance().myPlayerData; }

// Stored tick counts come from preferences and records anyone could edit.
std::optional<std::int64_t> parseTicks(const std::string& text) {
  std::int64_t ticks = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ticks);
  // Trailing characters, overflow and empty text all count as no stored time.
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return ticks;
}

void setShown(engine::GameObject* object, bool shown) {
  if (object) object->setActive(shown);
}

void setText(engine::Text* text, const std::string& value) {
  if (text) text->text = value;
}

}  // namespace

// Picks the first sector whose running sum of weights reaches r. With weights 100, 50 and 10,
// draws 1 to 100 give sector 0, 101 to 150 sector 1 and 151 to 160 sector 2; a draw outside that
// range gives nothing.
std::optional<std::size_t> FortuneWheelManager::sectorForDraw(const std::vector<FortuneWheelSector>& sectors, int r) {
  if (r < 1) return std::nullopt;
  long long running = 0;
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    // TurnWheel also counts such weights as zero in its total; the two must agree.
    if (sectors[i].Probability <= 0) continue;
    running += sectors[i].Probability;
    if (running >= r) return i;
  }
  return std::nullopt;
}

// Cuts off the part of a second: 3725 seconds read 01:02:05, and a negative rest reads 00:00:00.
std::string FortuneWheelManager::countdownText(std::int64_t ticksLeft) {
  const std::int64_t seconds = std::max<std::int64_t>(ticksLeft, 0) / kTicksPerSecond;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

float FortuneWheelManager::rotation() const { return Circle ? static_cast<float>(Circle->rect().rotation) : 0.0f; }

std::int64_t FortuneWheelManager::waitTicks() const {
  // The LL factors keep the products in 64 bits. A wait of 10 seconds becomes 100,000,000 ticks.
  const std::int64_t seconds = TimerMaxHours * 3600LL + TimerMaxMinutes * 60LL + TimerMaxSeconds;
  return seconds * kTicksPerSecond;
}

// The backend's copy wins over the device's, so clearing the preferences or
// reinstalling does not reset the wait.
void FortuneWheelManager::Start() {
  engine::Prefs& prefs = device().prefs();
  WheelClock::of(device()).request();
  if (auto stored = record().value(MyPlayerData::FortuneWheelLastFreeKey)) {
    prefs.setString(kLastFreePref, *stored);
  } else if (auto now = WheelClock::of(device()).now()) {
    // A player without a stored time begins with a full wait, recorded in both places.
    record().UpdateUserData({{std::string(MyPlayerData::FortuneWheelLastFreeKey), std::to_string(*now)}});
    prefs.setString(kLastFreePref, std::to_string(*now));
  }
  _currentCoinsAmount = record().GetCoins();
  _previousCoinsAmount = _currentCoinsAmount;
  setText(CurrentCoinsText, std::to_string(_currentCoinsAmount));
  setShown(DeltaCoinsText ? &DeltaCoinsText->gameObject() : nullptr, false);
  for (const FortuneWheelSector& sector : Sectors) {
    if (!sector.ValueTextObject) continue;
    if (auto* text = sector.ValueTextObject->getComponent<engine::Text>()) text->text = sector.RewardValue;
  }
  if (IsFreeTurnEnabled) {
    // Reads the preference, so it has to follow the writes above.
    SetNextFreeTime();
  } else {
    setShown(NextTurnTimerWrapper, false);
  }
  prefs.save();
}

// Restarts the wait from the last free spin. With neither a stamp nor a clock time the due time
// stays empty, and UpdateFreeTurnTimer calls this again once the time is known.
void FortuneWheelManager::SetNextFreeTime() {
  _timerRemainingHours = TimerMaxHours;
  _timerRemainingMinutes = TimerMaxMinutes;
  _timerRemainingSeconds = TimerMaxSeconds;
  const std::optional<std::int64_t> last = storedLastFree();
  _nextFreeTurnTime = last ? std::optional<std::int64_t>(*last + waitTicks()) : std::nullopt;
  _isFreeTurnAvailable = false;
}

// A stored time later than now counts as now: a clock that was set forward
// when it was stored must not lengthen the wait for ever.
std::optional<std::int64_t> FortuneWheelManager::storedLastFree() const {
  const std::optional<std::int64_t> now = WheelClock::of(device()).now();
  std::optional<std::int64_t> stored = parseTicks(device().prefs().getString(kLastFreePref));
  // A missing or unreadable stamp means a full wait, not a free spin.
  if (!stored) return now;
  return now ? std::min(*stored, *now) : stored;
}

void FortuneWheelManager::Update(double deltaTime) {
  // The buttons use the state left by the previous update, so a turn that falls due below shows
  // its button one update later.
  ShowTurnButtons();
  if (IsFreeTurnEnabled) UpdateFreeTurnTimer();
  if (_isStarted) advanceSpin(deltaTime);
  advanceAmount(deltaTime);
}

// Due only once less than a second is left; the hours are counted in total,
// so a wait of a day or more never reads 00:00:00.
void FortuneWheelManager::UpdateFreeTurnTimer() {
  // Once due, the turn stays due until SetNextFreeTime clears the flag.
  if (_isFreeTurnAvailable) return;
  const std::optional<std::int64_t> now = WheelClock::of(device()).now();
  if (!now) {
    WheelClock::of(device()).request();
    setText(NextFreeTurnTimerText, "--:--:--");
    return;
  }
  // storedLastFree has a value whenever the clock has one, so the due time is set before it is
  // dereferenced.
  if (!_nextFreeTurnTime) SetNextFreeTime();
  // The cap holds the rest to one full wait, even if the clock has moved back since the due time
  // was computed.
  const std::int64_t next = std::min(*_nextFreeTurnTime, *now + waitTicks());
  const std::int64_t left = next - *now;
  if (left >= kTicksPerSecond) {
    const std::int64_t seconds = left / kTicksPerSecond;
    _timerRemainingHours = static_cast<int>(seconds / 3600);
    _timerRemainingMinutes = static_cast<int>(seconds / 60 % 60);
    _timerRemainingSeconds = static_cast<int>(seconds % 60);
    setShown(FreeTurnIndicator, false);
    setShown(TimeToFreeTurnIndicator, true);
    const std::string text = countdownText(left);
    setText(NextFreeTurnTimerText, text);
    if (TimeToFreeTurnIndicator) {
      if (auto* timeToFreeText = TimeToFreeTurnIndicator->getComponent<engine::Text>()) timeToFreeText->text = text;
    }
    return;
  }
  setShown(FreeTurnIndicator, true);
  setShown(TimeToFreeTurnIndicator, false);
  setText(NextFreeTurnTimerText, "Ready!");
  _isFreeTurnAvailable = true;
}

// A due free turn goes before a paid one, so the player is not charged while one is waiting. With
// paid turns off, the free button stays visible but disabled during the wait.
void FortuneWheelManager::ShowTurnButtons() {
  auto show = [](engine::Button* button, bool shown) {
    if (button) button->gameObject().setActive(shown);
  };
  if (_isFreeTurnAvailable) {
    show(FreeTurnButton, true);
    show(PaidTurnButton, false);
    _isStarted ? DisableButton(FreeTurnButton) : EnableButton(FreeTurnButton);
  } else if (IsPaidTurnEnabled) {
    show(PaidTurnButton, true);
    show(FreeTurnButton, false);
    !_isStarted && record().GetCoins() >= TurnCost ? EnableButton(PaidTurnButton) : DisableButton(PaidTurnButton);
  } else {
    show(FreeTurnButton, true);
    DisableButton(FreeTurnButton);
  }
}

void FortuneWheelManager::EnableButton(engine::Button* button) {
  if (!button) return;
  button->interactable = true;
  if (auto* image = button->gameObject().getComponent<engine::Image>()) image->tint = {1, 1, 1, 1};
}

void FortuneWheelManager::DisableButton(engine::Button* button) {
  if (!button) return;
  button->interactable = false;
  if (auto* image = button->gameObject().getComponent<engine::Image>()) image->tint = {1, 1, 1, 0.5};
}

void FortuneWheelManager::TurnWheelButtonClick() {
  // The buttons change only in Update, so a second click before it is stopped here.
  if (_isStarted) return;
  if (_isFreeTurnAvailable) {
    TurnWheel(true);
  } else if (IsPaidTurnEnabled && record().GetCoins() >= TurnCost) {
    TurnWheel(false);
  }
}

// The charge or the free-spin stamp and the prize go out in one write before
// the wheel turns; the stop only shows what is already credited.
void FortuneWheelManager::TurnWheel(bool isFree) {
  long long total = 0;
  // Summing in long long lets the limit test below see a total too large for the int draw.
  for (const FortuneWheelSector& sector : Sectors) total += std::max(sector.Probability, 0);
  if (Sectors.empty() || total <= 0 || total > std::numeric_limits<int>::max()) {
    device().log().error("Wheel: no sector can be drawn; no spin");
    return;
  }
  const std::optional<std::int64_t> now = WheelClock::of(device()).now();
  // A free spin that cannot be stamped is refused before anything changes; a paid one needs no
  // time.
  if (isFree && !now) return;
  const int r = device().random().range(1, static_cast<int>(total));
  // r lies between 1 and the total of the positive weights, so a sector is found and the
  // dereferences below hold.
  _finalSector = sectorForDraw(Sectors, r);
  const int n = static_cast<int>(Sectors.size());
  // With 8 sectors each spans 45 degrees, so sector 2 stops at 135 and the final angle is 1935.
  const float stopAngle = static_cast<float>((360 / n) * (static_cast<int>(*_finalSector) + 1));
  _currentLerpRotationTime = 0;
  _finalAngle = static_cast<float>(kFullTurns) + stopAngle;
  _isStarted = true;
  _previousCoinsAmount = _currentCoinsAmount;

  const FortuneWheelSector& sector = Sectors[*_finalSector];
  // From 1000 coins, with a cost of 300 and a prize of 500, a paid spin writes 1200 and a free one
  // 1500.
  const int coins = record().GetCoins() - (isFree ? 0 : TurnCost) + sector.prize;
  MyPlayerData::Entries write = {{std::string(MyPlayerData::CoinsKey), std::to_string(coins)}};
  if (isFree) {
    write.emplace_back(std::string(MyPlayerData::FortuneWheelLastFreeKey), std::to_string(*now));
    // SetNextFreeTime reads this stamp back, so it must be stored before that call.
    device().prefs().setString(kLastFreePref, std::to_string(*now));
    device().prefs().save();
  }
  record().UpdateUserData(write);
  if (isFree) {
    SetNextFreeTime();
    return;
  }
  // Only the cost is shown now, although the record already holds the prize as well.
  _currentCoinsAmount -= TurnCost;
  showDelta(std::string("-").append(std::to_string(TurnCost)));
  startAmountAnimation();
}

void FortuneWheelManager::advanceSpin(double deltaTime) {
  _currentLerpRotationTime += static_cast<float>(deltaTime);
  if (_currentLerpRotationTime <= kSpinSeconds) {
    const double t = _currentLerpRotationTime / kSpinSeconds;
    // Eases in and out, at rest at both ends: t = 0.25 gives about 0.10 and t = 0.5 gives 0.5.
    const double e = t * t * t * (10 - 15 * t + 6 * t * t);
    if (Circle) Circle->rect().rotation = _startAngle + (_finalAngle - _startAngle) * e;
    return;
  }
  // The flag and the angles are settled before the callback, so code it runs finds the wheel at
  // rest.
  _isStarted = false;
  _currentLerpRotationTime = static_cast<float>(kSpinSeconds);
  if (Circle) Circle->rect().rotation = _finalAngle;
  // Drops the whole turns without moving the wheel: 1935 becomes 135, the start of the next spin.
  _startAngle = std::fmod(_finalAngle, 360.0f);
  const FortuneWheelSector& sector = Sectors[*_finalSector];
  if (sector.RewardCallback) sector.RewardCallback();
}

// Changes the shown amount only and writes nothing to the record.
void FortuneWheelManager::RewardCoins(int awardCoins) {
  _currentCoinsAmount += awardCoins;
  showDelta(std::string("+").append(std::to_string(awardCoins)));
  startAmountAnimation();
}

void FortuneWheelManager::showDelta(const std::string& text) {
  if (!DeltaCoinsText) return;
  DeltaCoinsText->text = text;
  DeltaCoinsText->gameObject().setActive(true);
  // Without this, the timer of an earlier delta would hide the new text too soon.
  cancelInvoke("HideDelta");
  invoke("HideDelta", kDeltaShownSeconds, [this] { DeltaCoinsText->gameObject().setActive(false); });
}

// Zero starts the count; a negative time means idle.
void FortuneWheelManager::startAmountAnimation() { amountTime_ = 0; }

void FortuneWheelManager::advanceAmount(double deltaTime) {
  if (amountTime_ < 0) return;
  amountTime_ += deltaTime;
  if (amountTime_ < kAmountSeconds) {
    const double fraction = amountTime_ / kAmountSeconds;
    // Counts evenly: from 1000 to 1200, the display reads 1100 after 0.25 seconds.
    const int shown = _previousCoinsAmount + static_cast<int>((_currentCoinsAmount - _previousCoinsAmount) * fraction);
    setText(CurrentCoinsText, std::to_string(shown));
    return;
  }
  amountTime_ = -1;
  // The next count starts from the amount reached here.
  _previousCoinsAmount = _currentCoinsAmount;
  setText(CurrentCoinsText, std::to_string(_currentCoinsAmount));
}

}  // namespace economy
