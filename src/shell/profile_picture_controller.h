#pragma once

#include "engine/component.h"

namespace engine {
class GameObject;
}

namespace shell {

// One avatar button of the profile editor: the picture it offers and the
// frame that turns green while it is the chosen one.
class ProfilePictureController : public engine::Component {
 public:
  engine::GameObject* picture = nullptr;
  engine::GameObject* frame = nullptr;
};

}  // namespace shell
