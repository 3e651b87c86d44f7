#include "economy/window_parts.h"

#include "engine/button.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/text.h"

namespace economy {

engine::GameObject& addBox(engine::GameObject& parent, std::string name, engine::Vec2 position, engine::Vec2 size) {
  engine::GameObject& box = parent.addChild(std::move(name));
  box.rect().anchoredPosition = position;
  box.rect().size = size;
  return box;
}

engine::GameObject& addPicture(engine::GameObject& parent, std::string name, std::string picture,
                               engine::Vec2 position, engine::Vec2 size) {
  engine::GameObject& box = addBox(parent, std::move(name), position, size);
  box.addComponent<engine::Image>(std::move(picture));
  return box;
}

engine::GameObject& addLabel(engine::GameObject& parent, std::string name, std::string text, engine::Vec2 position,
                             engine::Vec2 size, int fontSize, engine::Color colour) {
  engine::GameObject& box = addBox(parent, std::move(name), position, size);
  auto& label = box.addComponent<engine::Text>(std::move(text));
  label.fontSize = fontSize;
  label.color = colour;
  return box;
}

engine::GameObject& addButton(engine::GameObject& parent, std::string name, std::string caption,
                              engine::Vec2 position, engine::Vec2 size, std::function<void()> onTap) {
  engine::GameObject& box = addPicture(parent, std::move(name), "button", position, size);
  box.addComponent<engine::Button>().addListener(std::move(onTap));
  addLabel(box, "Caption", std::move(caption), {0, 0}, size, 40);
  return box;
}

}  // namespace economy
