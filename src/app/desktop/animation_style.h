#pragma once

#include <string_view>

#include "engine/vec.h"

namespace engine {
class Animator;
}

namespace app {

// How a playing animator state changes the drawing of its object and the
// object's children: the engine knows states only by name and time, the
// front gives each named state its look.
struct AnimationLook {
  double scale = 1;
  double alpha = 1;
  double rotation = 0;       // degrees, counter-clockwise
  engine::Vec2 offset;       // canvas units in the parent's frame
  // Flip-book frame 1..n of the object's picture ("<id>_<frame>"), 0 = none.
  int flipFrame = 0;
};

// The look of `state` at `progress` (0..1 of its length). Flip-book states
// cycle through `frames` pictures.
AnimationLook animationLook(std::string_view state, double progress, int frames);

// The look of an animator now; the neutral look at rest.
AnimationLook animationLook(const engine::Animator& animator, int frames);

// Pictures that move by themselves while shown, to catch the eye: the ring
// round a pawn that may move pulses, the arrow over a die to throw bobs, the
// searching spinner turns.
// `seconds` is the device's real time.
AnimationLook ambientLook(std::string_view picture, double seconds);

}  // namespace app
