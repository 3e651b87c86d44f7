#pragma once

#include <string_view>

#include "engine/component.h"

namespace engine {
class GameObject;
}

namespace account {

// The no-connection dialog holder of the start scene, kept across scene
// loads: shown when the device has no network at start and when a guest or
// social sign-in or a social link fails; its one action quits the game.
class ConnectionLostController : public engine::Component {
 public:
  static constexpr std::string_view kObjectName = "ConnectionLostController";

  engine::GameObject* canvas = nullptr;

  // Keeps its object, registers as GameManager.connectionLost and shows the
  // dialog when the device reports no network.
  void Start() override;
  void OnDestroy() override;

  void showDialog();
  // Asks the application to end.
  void closeApp();
  // Destroys its own object.
  void destroy();
};

}  // namespace account
