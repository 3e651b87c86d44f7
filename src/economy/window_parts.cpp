/*
 * Wraps engine::widgets so that each builder returns the new game object, ready to be nested into,
 * rotated or asked for a component. Names, texts and callbacks come by value and are moved onward.
 */
#include "economy/window_parts.h"

#include "engine/button.h"
#include "engine/game_object.h"
#include "engine/scene_widgets.h"
#include "engine/text.h"

namespace economy {

engine::GameObject& addBox(engine::GameObject& parent, std::string name, engine::Vec2 position, engine::Vec2 size) {
  return engine::widgets::panel(parent, std::move(name), position, size);
}

engine::GameObject& addPicture(engine::GameObject& parent, std::string name, std::string picture,
                               engine::Vec2 position, engine::Vec2 size) {
  return engine::widgets::picture(parent, std::move(name), std::move(picture), position, size);
}

// The widget call yields something other than the game object, hence gameObject(); callers wanting
// the Text fetch it with getComponent.
engine::GameObject& addLabel(engine::GameObject& parent, std::string name, std::string text, engine::Vec2 position,
                             engine::Vec2 size, int fontSize, engine::Color colour) {
  return engine::widgets::label(parent, std::move(name), std::move(text), position, size, fontSize, colour)
      .gameObject();
}

// The caption is a child of its own, "Caption", which the shop's scripts read.
engine::GameObject& addButton(engine::GameObject& parent, std::string name, std::string caption,
                              engine::Vec2 position, engine::Vec2 size, std::function<void()> onTap) {
  engine::GameObject& box = addPicture(parent, std::move(name), "button", position, size);
  // The button keeps onTap, so whatever it captures by reference must live as long as the button
  // can be tapped.
  box.addComponent<engine::Button>().addListener(std::move(onTap));
  addLabel(box, "Caption", std::move(caption), {0, 0}, size, 40);
  return box;
}

}  // namespace economy
