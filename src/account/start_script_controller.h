#pragma once

#include "engine/component.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace account {

// Prepares the start scene: the coin rewards the login buttons promise, and
// the splash for a device that signed in before, else the login screen.
class StartScriptController : public engine::Component {
 public:
  engine::GameObject* splashCanvas = nullptr;
  engine::GameObject* LoginCanvas = nullptr;
  engine::Text* fbLoginCoinText = nullptr;
  engine::Text* guestLoginCoinText = nullptr;

  void Start() override;
};

}  // namespace account
