#pragma once

#include "engine/component.h"

namespace ads {

// Hides its object on every second call of disable.
class HouseAdsControllerDisablePanel : public engine::Component {
 public:
  int hitCount = 0;
  void disable();
};

}  // namespace ads
