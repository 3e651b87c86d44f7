#include "engine/button.h"

#include "engine/game_object.h"

namespace engine {

bool Button::click() {
  if (!interactable || !gameObject().activeInHierarchy()) return false;
  // A listener may remove listeners or destroy the scene; run a copy.
  const auto listeners = listeners_;
  for (const auto& listener : listeners) listener();
  return true;
}

}  // namespace engine
