#pragma once

#include <string>

#include "engine/vec.h"

namespace engine {
class Button;
class GameObject;
class InputField;
class Text;
}  // namespace engine

namespace shell {

// Small builders for the objects scenes are made of, placed on the
// 1080 × 1920 canvas (centre origin, y up, positions from the parent's
// centre). Pictures are asset ids.
namespace widgets {

inline constexpr engine::Color kDarkText{0.12, 0.12, 0.16, 1};
inline constexpr engine::Color kLightText{1, 1, 1, 1};
inline constexpr engine::Color kErrorText{0.85, 0.1, 0.1, 1};

// An empty object at a place with a size.
engine::GameObject& panel(engine::GameObject& parent, std::string name, engine::Vec2 at, engine::Vec2 size);
// An object showing a picture.
engine::GameObject& picture(engine::GameObject& parent, std::string name, std::string pictureId, engine::Vec2 at,
                            engine::Vec2 size);
// A label; the returned Text is on the new object.
engine::Text& label(engine::GameObject& parent, std::string name, std::string text, engine::Vec2 at,
                    engine::Vec2 size, int fontSize, engine::Color colour);
// A button with a picture and a centred label child named "Label".
engine::Button& button(engine::GameObject& parent, std::string name, std::string pictureId, std::string text,
                       engine::Vec2 at, engine::Vec2 size, int fontSize);
// A text entry with its own picture and a placeholder.
engine::InputField& input(engine::GameObject& parent, std::string name, std::string placeholder, engine::Vec2 at,
                          engine::Vec2 size);

}  // namespace widgets
}  // namespace shell
