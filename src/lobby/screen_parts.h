#pragma once

#include <string>

#include "engine/vec.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace lobby {

// Small builders of the lobby screens, on the 1080 × 1920 portrait canvas
// (origin at the centre, y up). Positions are relative to the parent's centre.

// An object with a picture (empty: a rectangle in the tint).
engine::GameObject& addPicture(engine::GameObject& parent, std::string name, std::string picture, engine::Vec2 at,
                               engine::Vec2 size, engine::Color tint = {});
// A label.
engine::Text& addLabel(engine::GameObject& parent, std::string name, std::string text, engine::Vec2 at,
                       engine::Vec2 size, int fontSize);
// A button with its picture and a centred label child named "Label".
engine::Button& addButton(engine::GameObject& parent, std::string name, std::string label, engine::Vec2 at,
                          engine::Vec2 size, std::string picture = "button_blue");

inline constexpr engine::Vec2 kScreenSize{1080, 1920};
// Pictures of the lobby's screens (assets/pictures).
inline constexpr const char* kScreenPicture = "background";
inline constexpr const char* kPanelPicture = "window_frame";

}  // namespace lobby
