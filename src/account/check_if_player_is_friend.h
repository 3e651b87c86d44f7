#pragma once

#include <memory>

#include "engine/component.h"

namespace engine {
class GameObject;
}

namespace account {

// On the in-match menu: when it starts, hides the add-friend control if the match is offline or
// the opponent is already a friend, and lends both objects to GameManager until it goes.
class CheckIfPlayerIsFriend : public engine::Component {
 public:
  engine::GameObject* AddFriendButton = nullptr;
  engine::GameObject* mainObject = nullptr;

  void Start() override;
  // GameManager must not keep pointing at the menu once it is gone.
  void OnDestroy() override;

 private:
  std::shared_ptr<char> lifetime_ = std::make_shared<char>();
};

}  // namespace account
