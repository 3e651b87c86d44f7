#pragma once

namespace engine {
class Automation;
class Device;
}  // namespace engine

namespace shell {

// Registers every scene of the game with the device's scene manager.
void registerScenes(engine::Device& device);

// Adds the game's own automation commands ("board": print the board of the
// loaded match scene).
void registerAutomationCommands(engine::Automation& automation, engine::Device& device);

}  // namespace shell
