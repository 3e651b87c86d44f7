#pragma once

namespace engine {
class GameObject;
}

namespace lobby {

class ControlAvatars;
class SetMyData;

// The parts of the waiting screen the menu registers in GameManager.
struct WaitingScreen {
  engine::GameObject* matchPlayer = nullptr;  // carries ControlAvatars and SetMyData; always active
  engine::GameObject* canvas = nullptr;       // "MatchPlayersCanvas", hidden until a search starts
  engine::GameObject* backButton = nullptr;
  ControlAvatars* controlAvatars = nullptr;
  SetMyData* setMyData = nullptr;
};

// Builds the match waiting screen under the menu's root: "MatchPlayers/MatchPlayersCanvas"
// with the local player, three opponent seats ("Seat0".."Seat2"), the private code with its
// share control, the start, cancel and back controls and the failure windows.
WaitingScreen buildWaitingScreen(engine::GameObject& menuRoot);

}  // namespace lobby
