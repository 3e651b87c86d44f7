#pragma once

#include <array>
#include <memory>
#include <string>

#include "account/my_player_data.h"
#include "match/picture.h"

namespace engine { class GameObject; }

namespace match {

// Bot seats are told apart by their id alone, on every device alike.
bool isBotId(const std::string& id);

// One seat of the running match.
class PlayerObject {
 public:
  // Builds a seat; a human seat's user data is requested from the backend,
  // a bot seat (id containing "_BOT") gets invented statistics at once.
  PlayerObject(std::string name, std::string id, Picture avatar);
  PlayerObject(const PlayerObject&) = delete;
  PlayerObject& operator=(const PlayerObject&) = delete;

  // Asks the backend for the user data of account `id`; fills `data` on success.
  void getPlayerDataRequest(const std::string& id);

  engine::GameObject* dice = nullptr;
  std::array<engine::GameObject*, 4> pawns{};
  engine::GameObject* homeLockObjects = nullptr;
  bool canEnterHome = false;
  std::string name;
  Picture avatar;
  std::string id;
  engine::GameObject* timer = nullptr;
  engine::GameObject* AvatarObject = nullptr;
  engine::GameObject* ChatBubble = nullptr;
  engine::GameObject* ChatBubbleText = nullptr;
  engine::GameObject* ChatbubbleImage = nullptr;
  account::MyPlayerData data;
  bool isBot = false;
  int finishedPawns = 0;

 private:
  void inventBotStatistics();
  // Expires with the seat, so a late backend answer is dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace match
