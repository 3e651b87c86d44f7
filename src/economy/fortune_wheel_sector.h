#pragma once

#include <functional>
#include <string>

namespace engine {
class GameObject;
}

namespace economy {

// One sector of the fortune wheel: the reward as shown, its weight in the
// draw, and what runs when the wheel stops on it.
struct FortuneWheelSector {
  // Shows RewardValue on the wheel; may be absent.
  engine::GameObject* ValueTextObject = nullptr;
  std::string RewardValue = "100";
  int Probability = 100;
  // The coins the sector is worth; credited when the spin starts.
  int prize = 100;
  // Shows the reward when the wheel stops (FortuneWheelManager::RewardCoins).
  std::function<void()> RewardCallback;
};

}  // namespace economy
