#pragma once

#include <string>

#include "engine/vec.h"

namespace engine {

class Button;
class GameObject;
class InputField;
class Text;

// Small builders for the objects scenes are made of, placed on the
// 1080 × 1920 canvas (centre origin, y up, positions from the parent's
// centre). Pictures are asset ids.
namespace widgets {

inline constexpr Color kDarkText{0.12, 0.12, 0.16, 1};
inline constexpr Color kLightText{1, 1, 1, 1};
inline constexpr Color kErrorText{0.85, 0.1, 0.1, 1};

// An empty object at a place with a size.
GameObject& panel(GameObject& parent, std::string name, Vec2 at, Vec2 size);
// An object showing a picture.
GameObject& picture(GameObject& parent, std::string name, std::string pictureId, Vec2 at, Vec2 size);
// A label; the returned Text is on the new object.
Text& label(GameObject& parent, std::string name, std::string text, Vec2 at, Vec2 size, int fontSize,
            Color colour);
// A button with a picture and, unless `text` is empty, a centred label child
// named "Label" in light text.
Button& button(GameObject& parent, std::string name, std::string pictureId, std::string text, Vec2 at,
               Vec2 size, int fontSize);
// The label of a button made by button(), or null when it has none.
Text* caption(GameObject* button);
// A text entry with its own picture and a placeholder.
InputField& input(GameObject& parent, std::string name, std::string pictureId, std::string placeholder,
                  Vec2 at, Vec2 size);

}  // namespace widgets
}  // namespace engine
