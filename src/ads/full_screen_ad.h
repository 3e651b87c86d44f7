#pragma once

#include "engine/device.h"

namespace ads {

// Whether a full-screen ad (a network's or a house ad) is on this device's screen: one at a
// time, so that a second one can neither cover the first nor save its muted volume.
struct FullScreenAd {
  static FullScreenAd& of(engine::Device& device) { return device.singleton<FullScreenAd>(); }
  bool shown = false;
};

}  // namespace ads
