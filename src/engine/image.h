#pragma once

#include <string>

#include "engine/component.h"
#include "engine/vec.h"

namespace engine {

// A picture by id (an asset name, or "url:<address>" for a downloaded one),
// tinted, with a fill amount for rings and bars (1 = whole). An empty id
// draws the rectangle in the tint alone.
class Image : public Component {
 public:
  // How a partial fill shows: a bar growing from the left or from the bottom,
  // or a ring growing clockwise from twelve o'clock.
  enum class FillMethod { Horizontal, Vertical, Radial360 };

  explicit Image(std::string picture = {}) : picture(std::move(picture)) {}
  std::string picture;
  Color tint;
  double fillAmount = 1.0;
  FillMethod fillMethod = FillMethod::Horizontal;
  // Image components can be switched off without hiding their object.
  bool visible = true;
};

}  // namespace engine
