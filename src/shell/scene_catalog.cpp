#include "shell/scene_catalog.h"

#include <ostream>

#include "engine/automation.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "lobby/lobby_automation.h"
#include "rules/board_text.h"
#include "game/game_scene_content.h"
#include "shell/login_splash_scene.h"
#include "shell/menu_scene.h"

namespace shell {
namespace {

bool parseSeconds(std::string_view text, double& seconds) {
  try {
    std::size_t used = 0;
    seconds = std::stod(std::string(text), &used);
    return used == text.size() && seconds >= 0;
  } catch (const std::exception&) {
    return false;
  }
}

// "await-scene NAME SECONDS": lets time pass until the scene is the active
// one, for at most SECONDS (on the device's clock).
bool awaitScene(engine::Device& device, std::string_view rest, std::string& error) {
  const auto blank = rest.find(' ');
  double seconds = 0;
  if (blank == std::string_view::npos || !parseSeconds(rest.substr(blank + 1), seconds)) {
    error = "await-scene needs a scene name and a number of seconds";
    return false;
  }
  const std::string scene(rest.substr(0, blank));
  if (device.runUntil([&] { return device.scenes().activeScene() == scene; }, seconds)) return true;
  error = "scene " + scene + " was not reached within " + std::string(rest.substr(blank + 1)) + " s";
  return false;
}

// "await-shown PATH SECONDS": lets time pass until the object is shown, for
// at most SECONDS, so that a script can wait for what another device does.
bool awaitShown(engine::Automation& automation, engine::Device& device, std::string_view rest, std::string& error) {
  const auto blank = rest.rfind(' ');
  double seconds = 0;
  if (blank == std::string_view::npos || !parseSeconds(rest.substr(blank + 1), seconds)) {
    error = "await-shown needs a path and a number of seconds";
    return false;
  }
  const std::string_view path = rest.substr(0, blank);
  const auto shown = [&] {
    const auto view = automation.read(path);
    return view && view->active;
  };
  if (device.runUntil(shown, seconds)) return true;
  error = std::string(path) + " was not shown within " + std::string(rest.substr(blank + 1)) + " s";
  return false;
}

}  // namespace

void registerScenes(engine::Device& device) {
  device.scenes().registerScene("LoginSplash", [](engine::Device& d, engine::GameObject& root) {
    buildLoginSplashScene(d, root);
  });
  device.scenes().registerScene("MenuScene", [](engine::Device& d, engine::GameObject& root) {
    buildMenuScene(d, root);
  });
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
  automation.addCommand("await-scene", [&device](std::string_view rest, std::ostream&, std::string& error) {
    return awaitScene(device, rest, error);
  });
  // "tap-if-shown PATH": taps when the object is shown and does nothing
  // otherwise, for screens that only some devices see (the login screen of
  // a device that never signed in).
  automation.addCommand("await-shown", [&automation, &device](std::string_view rest, std::ostream&, std::string& error) {
    return awaitShown(automation, device, rest, error);
  });
  automation.addCommand("tap-if-shown", [&automation](std::string_view rest, std::ostream&, std::string& error) {
    const auto view = automation.read(rest);
    if (!view || !view->active) return true;
    return automation.tap(rest, error);
  });
}

}  // namespace shell
