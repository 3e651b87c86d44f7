#pragma once

#include "engine/component.h"

namespace shell {

// A sparkle on the menu: hidden at first, it starts after a random moment
// within a second and then plays "Menu_Effect" at a random slow speed, so
// that the sparkles of a menu never twinkle together.
class MenuEffect : public engine::Component {
 public:
  void Start() override;
  // Shows the sparkle and plays it.
  void start();
};

}  // namespace shell
