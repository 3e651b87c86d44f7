#pragma once

#include <string>

#include "account/my_player_data.h"
#include "engine/component.h"
#include "match/picture.h"

namespace engine {
class GameObject;
}

namespace game {

// The match screen's player card: another seat's picture, name and
// statistics, with the add-friend control.
class PlayerInfoCard : public engine::Component {
 public:
  engine::GameObject* Window = nullptr;
  engine::GameObject* Avatar = nullptr;
  engine::GameObject* Name = nullptr;
  // "Games played: N" and the like, one line per statistic.
  engine::GameObject* Statistics = nullptr;
  engine::GameObject* AddFriendButton = nullptr;

  // Opens the card; a record without data shows no statistics.
  void ShowPlayerInfo(const match::Picture& picture, const std::string& name, const account::MyPlayerData& data);
  void Close();
};

}  // namespace game
