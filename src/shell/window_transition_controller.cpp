/*
 * Plays a window's show and hide animations through the animator found in Awake; on an object
 * without one, both calls do nothing.
 */
#include "shell/window_transition_controller.h"

#include "engine/animator.h"
#include "engine/game_object.h"

namespace shell {

void WindowTransitionController::Awake() { animator = gameObject().getComponent<engine::Animator>(); }

void WindowTransitionController::OnEnable() {
  if (animator) animator->play("ShowScreen");
}

void WindowTransitionController::HideScreen() {
  if (animator) animator->play("HideScreen");
}

void WindowTransitionController::DisableGameObject() { gameObject().setActive(false); }

}  // namespace shell
