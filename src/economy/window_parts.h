#pragma once

#include <functional>
#include <string>

#include "engine/vec.h"

namespace engine {
class GameObject;
}

namespace economy {

// Small builders of window content on the 1080 × 1920 canvas: positions are
// centres relative to the parent's centre, y up.
engine::GameObject& addBox(engine::GameObject& parent, std::string name, engine::Vec2 position, engine::Vec2 size);
// A box showing a picture (an asset id).
engine::GameObject& addPicture(engine::GameObject& parent, std::string name, std::string picture,
                               engine::Vec2 position, engine::Vec2 size);
// Dark text for labels on the white panels and bubbles.
inline constexpr engine::Color kInk{0.17, 0.18, 0.26, 1};

// A box with a label, white unless given a colour.
engine::GameObject& addLabel(engine::GameObject& parent, std::string name, std::string text, engine::Vec2 position,
                             engine::Vec2 size, int fontSize, engine::Color colour = {});
// A button picture whose child "Caption" carries its text; a tap runs onTap.
engine::GameObject& addButton(engine::GameObject& parent, std::string name, std::string caption,
                              engine::Vec2 position, engine::Vec2 size, std::function<void()> onTap);

}  // namespace economy
