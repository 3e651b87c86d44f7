#pragma once

namespace engine {
class Device;
class GameObject;
}  // namespace engine

namespace shell {

// The menu scene "MenuScene": for now a top bar with the signed-in player's
// picture, name and coins ("MenuScene/TopBar/…"), and the container
// "MenuScene/Screens" into which the menu's screens are built.
void buildMenuScene(engine::Device& device, engine::GameObject& root);

}  // namespace shell
