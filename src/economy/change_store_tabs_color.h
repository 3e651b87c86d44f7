#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/vec.h"

namespace engine {
class GameObject;
}

namespace economy {

// Colours the shop's tabs: the selected one dark, the others as tab 2 was
// placed. Tab 2 is selected when the window starts.
class ChangeStoreTabsColor : public engine::Component {
 public:
  std::vector<engine::GameObject*> tabs;
  engine::Color normalColor;
  engine::Color otherColor{0, 0, 0, 150.0 / 255.0};

  void Start() override;
  // Gives tab `index` the selected colour and every other tab the normal one.
  void SetSelectectedTab(int index);
};

}  // namespace economy
