#pragma once

#include <functional>

#include "engine/component.h"

namespace engine {
class GameObject;
}

namespace economy {

class EmojiShopController;

// Builds the emoji shop's list when its object starts: one entry per sold
// picture pack (every pack but the free pack 0).
class AddEmojiBubbles : public engine::Component {
 public:
  using EntryTemplate = std::function<EmojiShopController&(engine::GameObject& container)>;
  EntryTemplate entryTemplate;
  engine::GameObject* container = nullptr;

  void Start() override;
};

}  // namespace economy
