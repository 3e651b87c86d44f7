/*
 * Builds scene objects in layers: a panel is a new child with its rectangle set, a picture is a
 * panel with an Image, and buttons and inputs add their control to a picture. A label is a Text on
 * a plain panel. Each call adds a new child to the given parent and returns a reference to the
 * object or its component, so that the caller can go on setting it up.
 */
#include "shell/scene_widgets.h"

#include "engine/button.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/text.h"

namespace shell::widgets {
engine::GameObject& panel(engine::GameObject& parent, std::string name, engine::Vec2 at, engine::Vec2 size) {
  engine::GameObject& object = parent.addChild(std::move(name));
  object.rect().anchoredPosition = at;
  object.rect().size = size;
  return object;
}

engine::GameObject& picture(engine::GameObject& parent, std::string name, std::string pictureId, engine::Vec2 at,
                            engine::Vec2 size) {
  engine::GameObject& object = panel(parent, std::move(name), at, size);
  object.addComponent<engine::Image>(std::move(pictureId));
  return object;
}

engine::Text& label(engine::GameObject& parent, std::string name, std::string text, engine::Vec2 at,
                    engine::Vec2 size, int fontSize, engine::Color colour) {
  auto& component = panel(parent, std::move(name), at, size).addComponent<engine::Text>(std::move(text));
  component.fontSize = fontSize;
  component.color = colour;
  return component;
}

engine::Button& button(engine::GameObject& parent, std::string name, std::string pictureId, std::string text,
                       engine::Vec2 at, engine::Vec2 size, int fontSize) {
  engine::GameObject& object = picture(parent, std::move(name), std::move(pictureId), at, size);
  // The label is centred on the button and given the button's full size. With an empty text no
  // "Label" child is made, so code that looks one up must expect it to be missing.
  if (!text.empty()) label(object, "Label", std::move(text), {0, 0}, size, fontSize, kLightText);
  return object.addComponent<engine::Button>();
}

engine::InputField& input(engine::GameObject& parent, std::string name, std::string placeholder, engine::Vec2 at,
                          engine::Vec2 size) {
  engine::GameObject& object = picture(parent, std::move(name), "input_field", at, size);
  auto& field = object.addComponent<engine::InputField>();
  field.placeholder = std::move(placeholder);
  return field;
}

}  // namespace shell::widgets
