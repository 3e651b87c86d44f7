#pragma once

#include <functional>
#include <vector>

#include "engine/component.h"

namespace engine {

// A tappable widget. A tap runs the listeners in the order they were added,
// only while the button is interactable and its object shown.
class Button : public Component {
 public:
  bool interactable = true;

  void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void removeAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }
  // A player's tap; false when the button could not be tapped.
  bool click();

 private:
  std::vector<std::function<void()>> listeners_;
};

}  // namespace engine
