#pragma once

#include <cstdint>

namespace engine {
class Automation;
class Device;
}  // namespace engine

namespace app {

// The commands a headless client's script has besides the engine's and the
// scenes' own:
//   speed FACTOR         game time runs FACTOR times the device's clock (0 < FACTOR <= 50)
//   play-match SECONDS   plays the local player's turns until the results window shows,
//                        printing the course of the match; fails after SECONDS of game time
//   await-writes SECONDS lets time pass until the backend has confirmed every player-data write;
//                        fails after SECONDS of the device's own (unscaled) clock
// `seed` seeds the player's choice among its highlighted pawns.
void registerHeadlessCommands(engine::Automation& automation, engine::Device& device, std::uint64_t seed);

}  // namespace app
