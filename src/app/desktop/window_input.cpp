/*
 * Routes SDL events to the device: mouse positions become canvas points, a press is remembered
 * until its release decides whether it was a tap, and text and keys go to the field being edited.
 * That field is looked up anew for each event, so the state kept here is the pending press and
 * whether SDL's text input is on. syncTextInput() brings the latter in line with the field apart
 * from event handling.
 */
#include "app/desktop/window_input.h"

#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/input_field.h"
#include "engine/platform.h"
#include "engine/pointer.h"

namespace app {

void WindowInput::handle(const SDL_Event& event, const CanvasView& view, double pixelsPerPoint) {
  // Scales before mapping: with 2 pixels per point, a click at (100, 50) is looked up at pixel
  // (200, 100).
  auto canvasPoint = [&](int x, int y) { return view.toCanvas({x * pixelsPerPoint, y * pixelsPerPoint}); };
  switch (event.type) {
    case SDL_QUIT:
      device_.platform().quit();
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) press(canvasPoint(event.button.x, event.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) release(canvasPoint(event.button.x, event.button.y));
      break;
    case SDL_TEXTINPUT:
      if (auto* field = engine::InputField::editing(device_)) {
        engine::DeviceScope scope(device_);
        field->insert(event.text.text);
      }
      break;
    case SDL_KEYDOWN:
      key(event.key);
      break;
    default:
      break;
  }
}

// The widget may be null over empty space, so pressing_ separately records that a press is
// pending.
void WindowInput::press(engine::Vec2 point) {
  pressed_ = engine::pointerHit(device_, point).widget;
  pressing_ = true;
}

// A release away from the pressed widget is a finger sliding off: no tap,
// but it still ends an edit, as tapping empty space does.
void WindowInput::release(engine::Vec2 point) {
  // A release whose press never arrived here does nothing.
  if (!pressing_) return;
  pressing_ = false;
  const engine::GameObject* widget = engine::pointerHit(device_, point).widget;
  if (widget == pressed_) {
    engine::tapAt(device_, point);
  } else if (auto* field = engine::InputField::editing(device_)) {
    engine::DeviceScope scope(device_);
    field->endEdit();
  }
}

void WindowInput::key(const SDL_KeyboardEvent& event) {
  engine::InputField* field = engine::InputField::editing(device_);
  engine::DeviceScope scope(device_);
  const bool control = (event.keysym.mod & KMOD_CTRL) != 0;
  switch (event.keysym.sym) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      if (field) {
        field->endEdit();
      } else {
        device_.pressBackKey();
      }
      return;
    case SDLK_BACKSPACE:
      if (field) field->deleteBack();
      return;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (field) field->endEdit();
      return;
    // A plain v or c has no effect here, as typed letters arrive through SDL_TEXTINPUT.
    case SDLK_v:
      if (field && control && SDL_HasClipboardText()) {
        // SDL hands over an allocated copy, which must be released with SDL_free.
        char* pasted = SDL_GetClipboardText();
        field->insert(pasted);
        SDL_free(pasted);
      }
      return;
    case SDLK_c:
      // A password never leaves its field.
      if (field && control && !field->masked) SDL_SetClipboardText(field->text().c_str());
      return;
    default:
      return;
  }
}

void WindowInput::syncTextInput() {
  engine::InputField* field = engine::InputField::editing(device_);
  if (field && !field->gameObject().activeInHierarchy()) {
    engine::DeviceScope scope(device_);
    field->endEdit();
    field = nullptr;
  }
  const bool wanted = field != nullptr;
  // SDL is told only about changes, so repeated calls cost little.
  if (wanted == textInputOn_) return;
  textInputOn_ = wanted;
  if (wanted) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

}  // namespace app
