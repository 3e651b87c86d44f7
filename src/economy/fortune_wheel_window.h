#pragma once

namespace engine {
class GameObject;
}

namespace economy {

class FortuneWheelManager;

// Builds the fortune wheel window under `parent`, hidden, with the sectors,
// wait and spin price of the deployment (config::WheelSettings::active()):
// "FortuneWheelWindow" with "Circle" (the turning wheel, its sectors
// "Sector0".."SectorN-1" each with a "Value"), "FreeTurnButton",
// "PaidTurnButton", "FreeTurnIndicator", "TimeToFreeTurnIndicator",
// "NextTurnTimer/Text", "CurrentCoins", "DeltaCoins" and "CloseButton".
FortuneWheelManager& buildFortuneWheelWindow(engine::GameObject& parent);

}  // namespace economy
