#pragma once

#include "engine/vec.h"

namespace engine {

// The placement of an object on its canvas: an anchored position relative to
// the parent, a size, a scale and a rotation in degrees.
//
// Units are canvas units (the canvas is 1080 × 1920, see canvas.h) with y
// up: anchoredPosition is the object's centre measured from its parent's
// centre in the parent's frame, so the parent's scale and rotation carry over
// to its children. Scale stretches the object's own rectangle and its
// children; rotation turns them counter-clockwise about the object's centre.
struct RectTransform {
  Vec2 anchoredPosition;
  Vec2 size{100, 100};
  Vec3 scale;
  double rotation = 0;
};

}  // namespace engine
