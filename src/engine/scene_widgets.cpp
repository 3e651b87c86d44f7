/*
 * Builds scene objects in layers: panel makes a placed child, picture adds an Image to it, and the
 * text, button and input builders put their component on one of those. Each new object is attached
 * to its parent at once, and the returned reference lets the caller set further properties.
 */
#include "engine/scene_widgets.h"

#include "engine/button.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/text.h"

namespace engine::widgets {

GameObject& panel(GameObject& parent, std::string name, Vec2 at, Vec2 size) {
  GameObject& object = parent.addChild(std::move(name));
  object.rect().anchoredPosition = at;
  object.rect().size = size;
  return object;
}

GameObject& picture(GameObject& parent, std::string name, std::string pictureId, Vec2 at, Vec2 size) {
  GameObject& object = panel(parent, std::move(name), at, size);
  object.addComponent<Image>(std::move(pictureId));
  return object;
}

Text& label(GameObject& parent, std::string name, std::string text, Vec2 at, Vec2 size, int fontSize,
            Color colour) {
  auto& component = panel(parent, std::move(name), at, size).addComponent<Text>(std::move(text));
  component.fontSize = fontSize;
  component.color = colour;
  return component;
}

Button& button(GameObject& parent, std::string name, std::string pictureId, std::string text, Vec2 at,
               Vec2 size, int fontSize) {
  GameObject& object = picture(parent, std::move(name), std::move(pictureId), at, size);
  // The child is centred and as large as the button. caption finds it by this exact name, so the
  // two must change together.
  if (!text.empty()) label(object, "Label", std::move(text), {0, 0}, size, fontSize, kLightText);
  return object.addComponent<Button>();
}

// Takes null and passes it on, so a lookup that failed can be handed in directly.
Text* caption(GameObject* button) {
  GameObject* label = button ? button->child("Label") : nullptr;
  return label ? label->getComponent<Text>() : nullptr;
}

InputField& input(GameObject& parent, std::string name, std::string pictureId, std::string placeholder,
                  Vec2 at, Vec2 size) {
  GameObject& object = picture(parent, std::move(name), std::move(pictureId), at, size);
  // The field shares the picture's object, so one rectangle serves both drawing and taps.
  auto& field = object.addComponent<InputField>();
  field.placeholder = std::move(placeholder);
  return field;
}

}  // namespace engine::widgets
