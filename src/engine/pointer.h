#pragma once

#include "engine/vec.h"

namespace engine {

class Device;
class GameObject;

// What a pointer at a canvas point reaches, as a player's finger would: the
// topmost shown object under it that catches pointers (a shown picture that
// is not fully transparent, or a button, toggle or input field), and the
// widget that object belongs to (itself or its nearest ancestor with one).
// A picture over a button therefore shields it, as a dialog's backdrop does.
struct PointerHit {
  GameObject* top = nullptr;
  GameObject* widget = nullptr;
};

PointerHit pointerHit(Device& device, Vec2 canvasPoint);

// A player's tap at a canvas point: an input field under it starts its edit,
// a button or toggle is clicked; any other field's edit ends first. True when
// a widget took the tap (false when it was hidden, not interactable, or absent).
bool tapAt(Device& device, Vec2 canvasPoint);

}  // namespace engine
