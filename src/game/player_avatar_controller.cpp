/*
 * Draws one seat's frame by writing into the Text and Image components of the scene objects it
 * points to; a missing object or component just skips that part.
 */
#include "game/player_avatar_controller.h"

#include "engine/audio_source.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/text.h"

namespace game {

void PlayerAvatarController::PlayerLeftRoom() {
  if (finished) return;
  if (PlayerLeftRoomAudio) PlayerLeftRoomAudio->play();
  // finished stays false here, so with Active cleared the seat reads as left rather than as done.
  Active = false;
  setName("");
  if (MainObject) MainObject->rect().scale = {0.8, 0.8, 0};
  if (leftRoomObject) leftRoomObject->setActive(true);
}

void PlayerAvatarController::setPositionSprite(int place) {
  if (!Position) return;
  Position->setActive(true);
  auto* image = Position->getComponent<engine::Image>();
  // With four sprites, place 4 takes index 3, while place 0 or 5 leaves the picture as it was.
  if (image && place >= 1 && place <= static_cast<int>(PositionSprites.size()))
    image->picture = PositionSprites[place - 1];
}

void PlayerAvatarController::setName(const std::string& name) {
  if (auto* text = Name ? Name->getComponent<engine::Text>() : nullptr) text->text = name;
}

void PlayerAvatarController::setAvatar(const match::Picture& picture) {
  if (auto* image = Avatar ? Avatar->getComponent<engine::Image>() : nullptr) image->picture = picture;
}

}  // namespace game
