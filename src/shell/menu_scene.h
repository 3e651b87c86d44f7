#pragma once

namespace engine {
class Device;
class GameObject;
}  // namespace engine

namespace shell {

// The menu scene "MenuScene": a top bar with the signed-in player's picture,
// name and coins ("MenuScene/TopBar/…"), and the menu's way to a match
// (buildMenuLobby).
void buildMenuScene(engine::Device& device, engine::GameObject& root);

}  // namespace shell
