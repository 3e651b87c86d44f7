/*
 * Computes where objects lie on the canvas and in which order roots are drawn. Each object's local
 * map is composed with its ancestors' maps, and the result carries its size into a Placement,
 * which contains can test a point against. Nothing is cached, so every call reflects the current
 * rects.
 */
#include "engine/canvas.h"

#include <numbers>

#include "engine/device.h"
#include "engine/game_object.h"

namespace engine {

Affine operator*(const Affine& o, const Affine& i) {
  return {o.a * i.a + o.c * i.b, o.b * i.a + o.d * i.b, o.a * i.c + o.c * i.d,
          o.b * i.c + o.d * i.d, o.a * i.tx + o.c * i.ty + o.tx, o.b * i.tx + o.d * i.ty + o.ty};
}

Affine localTransform(const RectTransform& rect) {
  const double radians = rect.rotation * std::numbers::pi / 180.0;
  const double cos = std::cos(radians);
  const double sin = std::sin(radians);
  return {cos * rect.scale.x,  sin * rect.scale.x, -sin * rect.scale.y, cos * rect.scale.y,
          rect.anchoredPosition.x, rect.anchoredPosition.y};
}

// The point lies inside when its coordinates along both half-axes are within
// ±1; a rectangle squashed to nothing contains no point.
bool Placement::contains(Vec2 point) const {
  const Vec2 p = point - centre;
  // Solves point = centre + u·halfWidth + v·halfHeight. With half-axes (50, 0) and (0, 20) and an
  // offset of (25, 30), det is 1000, u is 0.5 and v is 1.5, so the point is outside.
  const double det = halfWidth.x * halfHeight.y - halfWidth.y * halfHeight.x;
  if (std::abs(det) < 1e-12) return false;
  const double u = (p.x * halfHeight.y - p.y * halfHeight.x) / det;
  const double v = (halfWidth.x * p.y - halfWidth.y * p.x) / det;
  return std::abs(u) <= 1.0 && std::abs(v) <= 1.0;
}

Affine canvasTransform(const GameObject& object) {
  const Affine local = localTransform(object.rect());
  return object.parent() ? canvasTransform(*object.parent()) * local : local;
}

Placement placementOf(const Affine& toCanvas, Vec2 size) {
  return {toCanvas.apply({0, 0}), toCanvas.applyLinear({size.x / 2, 0}), toCanvas.applyLinear({0, size.y / 2})};
}

Placement placementOf(const GameObject& object) { return placementOf(canvasTransform(object), object.rect().size); }

std::vector<GameObject*> drawnRoots(Device& device) {
  std::vector<GameObject*> roots;
  // Two passes keep the device's order within each group; without an active scene the second takes
  // every root not destroyed.
  const std::string& scene = device.scenes().activeScene();
  for (const auto& root : device.roots()) {
    if (!root->destroyed() && !scene.empty() && root->name() == scene) roots.push_back(root.get());
  }
  for (const auto& root : device.roots()) {
    if (!root->destroyed() && (scene.empty() || root->name() != scene)) roots.push_back(root.get());
  }
  return roots;
}

}  // namespace engine
