#pragma once

#include "engine/component.h"

namespace game {

// On the match scene: the room owner's device announces that its match
// scene started (event 198, no content; nobody acts on it).
class GameInitScript : public engine::Component {
 public:
  static constexpr int kRoomOwnerStarted = 198;

  void Start() override;
};

}  // namespace game
