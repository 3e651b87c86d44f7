/*
 * Assembles the wheel window and hands its pieces to one FortuneWheelManager, which runs the
 * spins. The deployment's settings supply the price, the wait and the sectors; each sector becomes
 * an entry in the manager's Sectors and a label that turns with the wheel. The manager is created
 * before its parts because the spin button and sector callbacks capture it by reference, and it
 * keeps raw pointers to what is built after it. Closing only deactivates the window, so those
 * pointers stay good for the next opening.
 */
#include "economy/fortune_wheel_window.h"

#include <cmath>
#include <numbers>
#include <string>

#include "config/wheel_settings.h"
#include "economy/fortune_wheel_manager.h"
#include "economy/window_parts.h"
#include "engine/button.h"
#include "engine/game_object.h"
#include "engine/text.h"

namespace economy {
namespace {

constexpr double kWheelSize = 840;
constexpr double kLabelRadius = 300;

// Sector i sits where the pointer (at twelve o'clock) meets it once the
// wheel has turned by its stop angle, (360 / N) × (i + 1) counter-clockwise.
engine::Vec2 labelPosition(int i, int n) {
  // With 8 sectors, i = 0 gives 90 - 45 = 45 degrees, so the label sits near (212, 212), up and to
  // the right.
  const double degrees = 90.0 - (360 / n) * (i + 1);
  const double radians = degrees * std::numbers::pi / 180.0;
  return {kLabelRadius * std::cos(radians), kLabelRadius * std::sin(radians)};
}

void addSectors(FortuneWheelManager& wheel, engine::GameObject& circle, const config::WheelSettings& settings) {
  const int n = static_cast<int>(settings.sectors.size());
  for (int i = 0; i < n; ++i) {
    const config::WheelSettings::Sector& setting = settings.sectors[i];
    engine::GameObject& slot = addBox(circle, "Sector" + std::to_string(i), labelPosition(i, n), {200, 80});
    // The tilt is the reverse of the stop angle, so the two cancel and the label stands upright
    // under the pointer.
    slot.rect().rotation = -static_cast<double>((360 / n) * (i + 1));
    FortuneWheelSector sector;
    sector.ValueTextObject = &addLabel(slot, "Value", "", {0, 0}, {200, 80}, 48);
    // Label, credit and reward animation all take setting.prize, so the amount shown is the amount
    // paid.
    sector.RewardValue = std::to_string(setting.prize);
    sector.Probability = setting.weight;
    sector.prize = setting.prize;
    sector.RewardCallback = [&wheel, prize = setting.prize] { wheel.RewardCoins(prize); };
    wheel.Sectors.push_back(sector);
  }
}

}  // namespace

FortuneWheelManager& buildFortuneWheelWindow(engine::GameObject& parent) {
  const config::WheelSettings& settings = config::WheelSettings::active();
  engine::GameObject& window = addPicture(parent, "FortuneWheelWindow", "background", {0, 0}, {1080, 1920});
  auto& wheel = window.addComponent<FortuneWheelManager>();
  wheel.TurnCost = settings.TurnCost;
  wheel.TimerMaxHours = settings.waitHours;
  wheel.TimerMaxMinutes = settings.waitMinutes;
  wheel.TimerMaxSeconds = settings.waitSeconds;

  addLabel(window, "Title", "Fortune wheel", {0, 860}, {700, 100}, 64);
  addButton(window, "CloseButton", "X", {-460, 860}, {120, 120}, [&window] { window.setActive(false); });
  engine::GameObject& coins = addPicture(window, "CoinsFrame", "panel", {0, 700}, {420, 100});
  wheel.CurrentCoinsText =
      addLabel(coins, "CurrentCoins", "", {0, 0}, {420, 100}, 52, kInk).getComponent<engine::Text>();
  wheel.DeltaCoinsText = addLabel(window, "DeltaCoins", "", {0, 590}, {300, 80}, 48).getComponent<engine::Text>();

  // addSectors dereferences Circle, so it has to be set first.
  wheel.Circle = &addPicture(window, "Circle", "fortune_wheel", {0, 80}, {kWheelSize, kWheelSize});
  addSectors(wheel, *wheel.Circle, settings);
  // A child of the window, not of Circle, so it stays still while the wheel turns. Its centre is
  // 10 above the rim: 80 + 420 + 10 = 510.
  addPicture(window, "Pointer", "dice_arrow", {0, 80 + kWheelSize / 2 + 10}, {60, 60}).rect().rotation = 180;

  wheel.FreeTurnIndicator = &addLabel(window, "FreeTurnIndicator", "Free spin!", {0, -420}, {500, 70}, 44);
  wheel.TimeToFreeTurnIndicator = &addLabel(window, "TimeToFreeTurnIndicator", "", {0, -420}, {500, 70}, 44);
  wheel.NextTurnTimerWrapper = &addPicture(window, "NextTurnTimer", "panel", {0, -520}, {420, 90});
  wheel.NextFreeTurnTimerText =
      addLabel(*wheel.NextTurnTimerWrapper, "Text", "", {0, 0}, {420, 90}, 44, kInk).getComponent<engine::Text>();
  // Both buttons share this handler and the same place; the click itself decides between a free
  // and a paid spin.
  auto spin = [&wheel] { wheel.TurnWheelButtonClick(); };
  wheel.FreeTurnButton =
      addButton(window, "FreeTurnButton", "Free spin", {0, -680}, {460, 130}, spin).getComponent<engine::Button>();
  wheel.PaidTurnButton = addButton(window, "PaidTurnButton", "Spin for " + std::to_string(settings.TurnCost),
                                   {0, -680}, {460, 130}, spin)
                             .getComponent<engine::Button>();
  window.setActive(false);
  return wheel;
}

}  // namespace economy
