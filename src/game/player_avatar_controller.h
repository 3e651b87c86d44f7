#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "match/picture.h"

namespace engine {
class AudioSource;
class GameObject;
}  // namespace engine

namespace game {

// One avatar frame around the board: the seat's name and picture, and how it
// looks once the seat left or finished (place picture, crown for the winner).
class PlayerAvatarController : public engine::Component {
 public:
  // Scene references
  engine::GameObject* Name = nullptr;
  engine::GameObject* Avatar = nullptr;
  engine::GameObject* Timer = nullptr;
  engine::GameObject* leftRoomObject = nullptr;
  engine::GameObject* MainObject = nullptr;
  engine::GameObject* Crown = nullptr;
  engine::GameObject* Position = nullptr;
  std::vector<match::Picture> PositionSprites;  // index = place - 1
  engine::AudioSource* PlayerLeftRoomAudio = nullptr;

  // A playing seat is Active and not finished; a finished one finished and
  // not Active; one that left is neither.
  bool Active = true;
  bool finished = false;

  // Marks the frame as left; a finished seat keeps its look.
  void PlayerLeftRoom();
  // Shows the place picture of `place` (1..4).
  void setPositionSprite(int place);

  // The frame's name text and picture.
  void setName(const std::string& name);
  void setAvatar(const match::Picture& picture);
};

}  // namespace game
