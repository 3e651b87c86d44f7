#pragma once

#include <string>

#include "engine/component.h"
#include "engine/vec.h"

namespace engine {

// A picture by id (an asset name, or "url:<address>" for a downloaded one),
// tinted, with a fill amount for rings and bars (1 = whole).
class Image : public Component {
 public:
  explicit Image(std::string picture = {}) : picture(std::move(picture)) {}
  std::string picture;
  Color tint;
  double fillAmount = 1.0;
  // Image components can be switched off without hiding their object.
  bool visible = true;
};

}  // namespace engine
