#pragma once

#include <functional>

#include "engine/component.h"

namespace engine {
class GameObject;
}

namespace economy {

class ChatShopController;

// Builds the chat shop's list when its object starts: one entry per
// configured chat pack, filled with its number.
class AddChatBubbles : public engine::Component {
 public:
  using EntryTemplate = std::function<ChatShopController&(engine::GameObject& container)>;
  EntryTemplate entryTemplate;
  engine::GameObject* container = nullptr;

  void Start() override;
};

}  // namespace economy
