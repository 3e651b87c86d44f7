#pragma once

namespace engine {
class GameObject;
}

namespace shell {

class InitMenuScript;

// Builds the menu's way to a match under the menu scene's root: the game-type
// buttons, the configuration screen, the code dialog, the table list, the
// not-enough-coins dialog and the waiting screen, wired to a new
// InitMenuScript on the root. `menuPanel` is the menu's main panel, hidden
// while the table list shows (nullptr: the game-type buttons).
InitMenuScript& buildMenuLobby(engine::GameObject& menuRoot, engine::GameObject* menuPanel);

}  // namespace shell
