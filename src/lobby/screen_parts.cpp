#include "lobby/screen_parts.h"

#include "engine/button.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/text.h"

namespace lobby {

engine::GameObject& addPicture(engine::GameObject& parent, std::string name, std::string picture, engine::Vec2 at,
                               engine::Vec2 size, engine::Color tint) {
  engine::GameObject& object = parent.addChild(std::move(name));
  object.rect().anchoredPosition = at;
  object.rect().size = size;
  object.addComponent<engine::Image>(std::move(picture)).tint = tint;
  return object;
}

engine::Text& addLabel(engine::GameObject& parent, std::string name, std::string text, engine::Vec2 at,
                       engine::Vec2 size, int fontSize) {
  engine::GameObject& object = parent.addChild(std::move(name));
  object.rect().anchoredPosition = at;
  object.rect().size = size;
  auto& label = object.addComponent<engine::Text>(std::move(text));
  label.fontSize = fontSize;
  return label;
}

engine::Button& addButton(engine::GameObject& parent, std::string name, std::string label, engine::Vec2 at,
                          engine::Vec2 size, std::string picture) {
  engine::GameObject& object = addPicture(parent, std::move(name), std::move(picture), at, size);
  addLabel(object, "Label", std::move(label), {0, 0}, size, static_cast<int>(size.y * 0.4));
  return object.addComponent<engine::Button>();
}

}  // namespace lobby
