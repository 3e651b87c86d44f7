/*
 * Finds what lies under a canvas point by walking the object tree in reverse draw order, then
 * turns a tap into an edit or a click. tapAt relies on pointerHit, which takes the topmost
 * catching object first and then climbs its parents to the nearest widget, so a plain picture
 * inside a button still presses that button.
 */
#include "engine/pointer.h"

#include "engine/button.h"
#include "engine/canvas.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/toggle.h"

namespace engine {
namespace {

bool isWidget(const GameObject& object) {
  return object.getComponent<Button>() || object.getComponent<Toggle>() || object.getComponent<InputField>();
}

bool catchesPointer(const GameObject& object) {
  if (isWidget(object)) return true;
  const Image* image = object.getComponent<Image>();
  return image && image->visible && image->tint.a > 0;
}

// Children are drawn after their parent and later siblings after earlier
// ones, so the search runs the draw order backwards.
GameObject* topmostAt(GameObject& node, const Affine& parentToCanvas, Vec2 point) {
  // Returning before the children are visited makes an inactive or destroyed node hide its whole
  // subtree.
  if (node.destroyed() || !node.activeSelf()) return nullptr;
  const Affine toCanvas = parentToCanvas * localTransform(node.rect());
  const auto& children = node.children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (GameObject* hit = topmostAt(**it, toCanvas, point)) return hit;
  }
  // The children were searched without testing this rectangle, so a child that sticks out of its
  // parent can still be hit.
  if (catchesPointer(node) && placementOf(toCanvas, node.rect().size).contains(point)) return &node;
  return nullptr;
}

}  // namespace

PointerHit pointerHit(Device& device, Vec2 canvasPoint) {
  PointerHit hit;
  const auto roots = drawnRoots(device);
  for (auto it = roots.rbegin(); it != roots.rend() && !hit.top; ++it) {
    hit.top = topmostAt(**it, Affine{}, canvasPoint);
  }
  for (GameObject* node = hit.top; node && !hit.widget; node = node->parent()) {
    if (isWidget(*node)) hit.widget = node;
  }
  return hit;
}

bool tapAt(Device& device, Vec2 canvasPoint) {
  DeviceScope scope(device);
  const PointerHit hit = pointerHit(device, canvasPoint);
  auto* field = hit.widget ? hit.widget->getComponent<InputField>() : nullptr;
  // Runs before the early return below, so a tap on empty canvas also ends an edit.
  if (InputField* editing = InputField::editing(device); editing && editing != field) editing->endEdit();
  if (!hit.widget) return false;
  if (field) return field->beginEdit();
  if (auto* button = hit.widget->getComponent<Button>()) return button->click();
  // With field and button ruled out, isWidget leaves only a Toggle, hence no null check.
  return hit.widget->getComponent<Toggle>()->click();
}

}  // namespace engine
