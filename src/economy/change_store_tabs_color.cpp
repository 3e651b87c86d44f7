/*
 * Tints the shop's tabs so that the selected one stands out. Start must sample the normal colour
 * first, because SetSelectectedTab then overwrites the tint of the very tab it came from.
 */
#include "economy/change_store_tabs_color.h"

#include <cstddef>

#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/log.h"

namespace economy {
namespace {

engine::Image* imageOf(engine::GameObject* tab) { return tab ? tab->getComponent<engine::Image>() : nullptr; }

}  // namespace

void ChangeStoreTabsColor::Start() {
  engine::Image* third = tabs.size() > 2 ? imageOf(tabs[2]) : nullptr;
  if (!third) {
    device().log().error("Shop: the tabs need a third tab with an image");
    return;
  }
  normalColor = third->tint;
  SetSelectectedTab(2);
}

void ChangeStoreTabsColor::SetSelectectedTab(int index) {
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    // Tabs without an image are skipped, and an index outside the list leaves the rest normal.
    if (engine::Image* image = imageOf(tabs[i])) {
      image->tint = static_cast<int>(i) == index ? otherColor : normalColor;
    }
  }
}

}  // namespace economy
