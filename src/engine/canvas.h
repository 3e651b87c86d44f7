#pragma once

#include <vector>

#include "engine/rect_transform.h"
#include "engine/vec.h"

namespace engine {

class Device;
class GameObject;

// The screen every scene is laid out on: 1080 × 1920 canvas units, origin at
// the centre, y up. A scene's root object sits at the origin; a front fits
// the canvas to its window.
inline constexpr double kCanvasWidth = 1080;
inline constexpr double kCanvasHeight = 1920;
inline constexpr Vec2 kCanvasSize{kCanvasWidth, kCanvasHeight};

// A 2D affine map p -> (a·x + c·y + tx, b·x + d·y + ty).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Vec2 applyLinear(Vec2 p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }
  // This map after `inner`: (outer * inner)(p) = outer(inner(p)).
  friend Affine operator*(const Affine& outer, const Affine& inner);
};

// The map from an object's own frame to its parent's: move to the anchored
// position, turn, then scale.
Affine localTransform(const RectTransform& rect);

// Where an object's rectangle lies on the canvas.
struct Placement {
  Vec2 centre;
  Vec2 halfWidth;   // centre to the middle of the right edge
  Vec2 halfHeight;  // centre to the middle of the top edge

  // The point at (u, v) of the rectangle, both in [-1, 1]; (1, 1) is top right.
  Vec2 at(double u, double v) const { return centre + halfWidth * u + halfHeight * v; }
  bool contains(Vec2 point) const;
};

// The map from an object's frame to the canvas, through all its ancestors.
Affine canvasTransform(const GameObject& object);
Placement placementOf(const GameObject& object);
Placement placementOf(const Affine& toCanvas, Vec2 size);

// The roots a front draws, bottom first: the active scene's root, then the
// objects kept across loads (dialogs that outlive a scene stay on top).
std::vector<GameObject*> drawnRoots(Device& device);

}  // namespace engine
