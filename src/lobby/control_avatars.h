#pragma once

#include <array>
#include <string>

#include "engine/component.h"

namespace engine {
class AudioSource;
class Button;
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace services {
class RoomService;
}

namespace lobby {

// The match waiting screen: one seat frame per opponent with its searching
// indicator and picture, the private-room code with share, invite, start and
// cancel controls. Told by matchmaking when a seat is filled or freed; counts
// the seats and, on the master client, starts the match once all are taken.
class ControlAvatars : public engine::Component {
 public:
  static constexpr int kSeats = 3;

  // Scene references
  engine::AudioSource* playerJoin = nullptr;
  engine::AudioSource* playerLeft = nullptr;
  engine::GameObject* FailedToJoinRoomWindow = nullptr;
  engine::Text* FailedToJoinRoomText = nullptr;
  engine::GameObject* CancelButton = nullptr;
  engine::Button* startButtonPrivate = nullptr;
  engine::GameObject* RoomIDObject = nullptr;
  engine::Text* RoomIDText = nullptr;
  std::array<engine::GameObject*, kSeats> OppoProgressBar{};
  std::array<engine::GameObject*, kSeats> OppoAvatar{};
  std::array<engine::Image*, kSeats> OppoAvatarImage{};
  // The seat's player's name under its frame, bots' included.
  std::array<engine::Text*, kSeats> OppoNameText{};
  std::array<engine::GameObject*, kSeats> InviteToJoinButtons{};
  engine::GameObject* matchPlayersCanvas = nullptr;
  engine::GameObject* cancelGameButton = nullptr;
  engine::GameObject* cantPlayNowOppo = nullptr;
  engine::GameObject* longTimeMessage = nullptr;
  engine::GameObject* messageBubble = nullptr;
  // The stakes and the pot, in the short coin form.
  engine::Text* leftcoins = nullptr;
  engine::Text* rightCoins = nullptr;
  engine::Text* centerCoins = nullptr;

  // What a seat's picture shows while it has none.
  std::string noAvatarSprite = "dim";
  // The match-found sequence runs only while this is set; nothing in the game sets it.
  bool foundPlayer = false;

  // Registers as GameManager.controlAvatars.
  void Start() override;
  void OnDestroy() override;

  // Prepares the screen and the seat count before a search, creation or join.
  void reset();
  // Shows the cancel control of a private-room wait.
  void setCancelButton();
  // The room's code: stored in GameManager.privateRoomID and shown.
  void updateRoomID(const std::string& id);
  // Counts seat `index` and shows it while `id` still holds it; on the master
  // client restarts the bot timer while seats are free, else starts the match.
  void PlayerJoined(int index, const std::string& id);
  // Frees seat `index`.
  void PlayerDisconnected(int index);
  void ShowJoinFailed(const std::string& error);
  // The private room's start control; usable only while somebody else is in the room.
  void setStartButtonUsable(bool usable);
  void StartGamePrivate();
  // Offers the private code and the store page to the device's share sheet.
  void ShareCode();
  void CancelWaitingForPlayer();
  // Cancels a random-table wait 3 s later, unless somebody arrived.
  void cancelMatching();
  void cancelGameInvoke();
  void cancelGame();
  void playerDisconnected();
  void showLongTimeMessage();
  void hideLongTimeMessage();
  void hideMessageBubble();

  // The share text of a private code.
  static std::string shareText(const std::string& code);

 private:
  services::RoomService* rooms() const;
  void setBackgroundTimeout(double seconds);
  void leaveRoom();
  void setSeatName(int index, const std::string& name);
};

}  // namespace lobby
