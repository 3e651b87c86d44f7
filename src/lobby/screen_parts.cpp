/*
 * Wraps the engine's widget builders with the defaults of the lobby screens. Buttons are put
 * together from a picture object, a label child and a Button component, and the returned
 * references let the caller attach listeners or keep pointers to the parts.
 */
#include "lobby/screen_parts.h"

#include "engine/button.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/scene_widgets.h"
#include "engine/text.h"

namespace lobby {

namespace widgets = engine::widgets;

engine::GameObject& addPicture(engine::GameObject& parent, std::string name, std::string picture, engine::Vec2 at,
                               engine::Vec2 size, engine::Color tint) {
  engine::GameObject& object = widgets::picture(parent, std::move(name), std::move(picture), at, size);
  object.getComponent<engine::Image>()->tint = tint;
  return object;
}

engine::Text& addLabel(engine::GameObject& parent, std::string name, std::string text, engine::Vec2 at,
                       engine::Vec2 size, int fontSize) {
  return widgets::label(parent, std::move(name), std::move(text), at, size, fontSize, widgets::kLightText);
}

// Unlike the engine's button, a lobby button always has its label, even an
// empty one: the screens fill some captions in later.
engine::Button& addButton(engine::GameObject& parent, std::string name, std::string label, engine::Vec2 at,
                          engine::Vec2 size, std::string picture) {
  engine::GameObject& object = widgets::picture(parent, std::move(name), std::move(picture), at, size);
  // The label covers the whole button and its font is 40% of the button's height, truncated to an
  // integer: a height of 130 gives size 52.
  addLabel(object, "Label", std::move(label), {0, 0}, size, static_cast<int>(size.y * 0.4));
  return object.addComponent<engine::Button>();
}

}  // namespace lobby
