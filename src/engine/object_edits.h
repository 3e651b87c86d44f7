#pragma once

#include <string>
#include <string_view>

#include "engine/game_object.h"
#include "engine/text.h"

namespace engine {

// Scenes are built in parts and a reduced layout (two seats, no chat) leaves some objects out:
// these edits do nothing where the object is missing.
inline void show(GameObject* object, bool shown) {
  if (object) object->setActive(shown);
}

inline void setText(GameObject* object, const std::string& text) {
  if (auto* label = object ? object->getComponent<Text>() : nullptr) label->text = text;
}

// The text at `path` below `parent`, or null where the object or its text is missing.
inline Text* textAt(GameObject& parent, std::string_view path) {
  GameObject* object = parent.findPath(path);
  return object ? object->getComponent<Text>() : nullptr;
}

}  // namespace engine
