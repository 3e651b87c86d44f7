/*
 * Flips a stored flag and reports real changes only, calling a copy of the list so that a listener
 * may add or clear listeners.
 */
#include "engine/toggle.h"

#include "engine/game_object.h"

namespace engine {

void Toggle::setIsOn(bool on, bool notify) {
  if (on == isOn_) return;
  isOn_ = on;
  if (!notify) return;
  const auto listeners = listeners_;
  for (const auto& listener : listeners) listener(isOn_);
}

bool Toggle::click() {
  if (!interactable || !gameObject().activeInHierarchy()) return false;
  setIsOn(!isOn_);
  return true;
}

}  // namespace engine
