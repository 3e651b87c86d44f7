#pragma once

#include "engine/component.h"

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace lobby {

// The menu's matchmaking object (GameManager.matchPlayerObject): the local
// player's side of the waiting screen.
class SetMyData : public engine::Component {
 public:
  engine::Image* myAvatar = nullptr;
  engine::Text* myName = nullptr;
  engine::GameObject* backButton = nullptr;

  // Shows the local player's picture and name and resets the waiting screen.
  void MatchPlayer();
  // Shows or hides the waiting screen's back control.
  void setBackButton(bool shown);
};

}  // namespace lobby
