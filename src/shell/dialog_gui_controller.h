#pragma once

#include "engine/component.h"

namespace engine {
class GameObject;
}

namespace shell {

// The holder of the house-ads dialog, made by the start scene and kept for
// the whole process: the first one becomes the instance, one made by a later
// visit of the start scene removes itself.
class DialogGUIController : public engine::Component {
 public:
  // The object carrying the house-ads controller.
  engine::GameObject* Other = nullptr;

  // The device's instance; nullptr before the start scene made one.
  static DialogGUIController* instance();

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace shell
