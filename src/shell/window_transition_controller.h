#pragma once

#include "engine/component.h"

namespace engine {
class Animator;
}

namespace shell {

// A window that plays "ShowScreen" each time it is shown again and
// "HideScreen" when asked to hide; the hide animation's end calls
// DisableGameObject.
class WindowTransitionController : public engine::Component {
 public:
  engine::Animator* animator = nullptr;

  // Takes the object's animator.
  void Awake() override;
  void OnEnable() override;
  void HideScreen();
  void DisableGameObject();
};

}  // namespace shell
