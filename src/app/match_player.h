#pragma once

#include <cstdint>

#include "engine/random.h"

namespace engine {
class Device;
}

namespace app {

// The local player of a headless client, tapping the match screen's controls
// as a person would: the die whenever it is offered, then one of the pawns
// it highlights, chosen by the player's own seeded source.
class MatchPlayer {
 public:
  MatchPlayer(engine::Device& device, std::uint64_t seed) : device_(device), choice_(seed) {}

  // Looks at the screen once and taps what is offered.
  void act();

 private:
  engine::Device& device_;
  engine::Random choice_;
};

}  // namespace app
