#pragma once

#include <string>

#include "engine/component.h"
#include "engine/vec.h"

namespace engine {

// A label as the player reads it.
class Text : public Component {
 public:
  explicit Text(std::string text = {}) : text(std::move(text)) {}
  std::string text;
  Color color;
  int fontSize = 24;
};

}  // namespace engine
