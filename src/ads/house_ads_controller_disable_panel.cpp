/*
 * A counter alternating between 1 and 0 deactivates the object on reaching 0.
 */
#include "ads/house_ads_controller_disable_panel.h"

#include "engine/game_object.h"

namespace ads {

void HouseAdsControllerDisablePanel::disable() {
  hitCount = (hitCount + 1) % 2;
  if (hitCount == 0) gameObject().setActive(false);
}

}  // namespace ads
