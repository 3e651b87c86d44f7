/*
 * Hides the sprite in Start, then has a timer call the lower-case start, which shows it and plays
 * its animation.
 */
#include "shell/menu_effect.h"

#include "engine/animator.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/random.h"

namespace shell {

void MenuEffect::Start() {
  if (auto* image = gameObject().getComponent<engine::Image>()) image->visible = false;
  invoke("start", device().random().value01(), [this] { start(); });
}

void MenuEffect::start() {
  if (auto* image = gameObject().getComponent<engine::Image>()) image->visible = true;
  auto* animator = gameObject().getComponent<engine::Animator>();
  if (!animator) return;
  // On the one-second state that addSparkle registers, 0.1 makes a run last ten seconds.
  animator->speed = device().random().range(0.1, 0.3);
  animator->play("Menu_Effect");
}

}  // namespace shell
