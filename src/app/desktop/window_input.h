#pragma once

#include <SDL.h>

#include "app/desktop/canvas_view.h"

namespace engine {
class Device;
class GameObject;
}  // namespace engine

namespace app {

// Turns window events into what the engine understands: a press and release
// on the same widget taps the point of release (touches arrive as mouse
// events), typed and pasted text goes to the input field being edited,
// Escape is the device's back key (or ends an edit first), closing the
// window asks the game to quit.
class WindowInput {
 public:
  explicit WindowInput(engine::Device& device) : device_(device) {}

  // `view` maps the window's drawing pixels; `pixelsPerPoint` converts the
  // event coordinates (window points) to them.
  void handle(const SDL_Event& event, const CanvasView& view, double pixelsPerPoint);
  // Keeps the system's text input (on-screen keyboard, composition) on only
  // while a shown field is edited; ends the edit of a field that was hidden.
  void syncTextInput();

 private:
  void press(engine::Vec2 point);
  void release(engine::Vec2 point);
  void key(const SDL_KeyboardEvent& event);

  engine::Device& device_;
  const engine::GameObject* pressed_ = nullptr;
  bool pressing_ = false;
  bool textInputOn_ = false;
};

}  // namespace app
