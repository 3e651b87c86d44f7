#pragma once

#include <functional>
#include <vector>

#include "engine/component.h"

namespace engine {

// An on/off switch; a tap flips it and reports the new value.
class Toggle : public Component {
 public:
  bool interactable = true;

  bool isOn() const { return isOn_; }
  // Sets the value; listeners hear of a change unless `notify` is false.
  void setIsOn(bool on, bool notify = true);
  void addListener(std::function<void(bool)> listener) { listeners_.push_back(std::move(listener)); }
  void removeAllListeners() { listeners_.clear(); }
  // A player's tap; false when the toggle could not be tapped.
  bool click();

 private:
  bool isOn_ = false;
  std::vector<std::function<void(bool)>> listeners_;
};

}  // namespace engine
