#include "shell/scene_catalog.h"

#include <ostream>

#include "engine/automation.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "lobby/lobby_automation.h"
#include "rules/board_text.h"
#include "game/game_scene_content.h"

namespace shell {

void registerScenes(engine::Device& device) {
  device.scenes().registerScene("GameScene", [](engine::Device& d, engine::GameObject& root) {
    game::buildGameScene(d, root);
  });
}

void registerAutomationCommands(engine::Automation& automation, engine::Device& device) {
  automation.addCommand("board", [&device](std::string_view, std::ostream& out, std::string& error) {
    if (!device.findPath("GameScene/Board")) {
      error = "no match scene is loaded";
      return false;
    }
    out << rules::describeBoard();
    return true;
  });
  lobby::registerLobbyCommands(automation, device);
}

}  // namespace shell
