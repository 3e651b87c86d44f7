#pragma once

#include "engine/vec.h"

namespace engine {

// The placement of an object on its canvas: an anchored position relative to
// the parent, a size, a scale and a rotation in degrees.
struct RectTransform {
  Vec2 anchoredPosition;
  Vec2 size{100, 100};
  Vec3 scale;
  double rotation = 0;
};

}  // namespace engine
