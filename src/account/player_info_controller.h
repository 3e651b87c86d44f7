#pragma once

#include <string>

#include "engine/component.h"
#include "match/picture.h"

namespace engine {
class GameObject;
}

namespace account {

class MyPlayerData;

// The player card: picture, name, coins, earnings, games, wins and win rate
// of the player himself or of a seat of the match. Another player's name is
// shown only when it keeps the name rule, and a record not loaded reads as
// no games.
class PlayerInfoController : public engine::Component {
 public:
  engine::GameObject* window = nullptr;
  engine::GameObject* avatar = nullptr;
  engine::GameObject* playername = nullptr;
  engine::GameObject* TotalEarningsValue = nullptr;
  engine::GameObject* CurrentMoneyValue = nullptr;
  engine::GameObject* GamesWonValue = nullptr;
  engine::GameObject* WinRateValue = nullptr;
  engine::GameObject* TwoPlayerWinsValue = nullptr;
  engine::GameObject* FourPlayerWinsValue = nullptr;
  engine::GameObject* FourPlayerWinsText = nullptr;
  engine::GameObject* GamesPlayedValue = nullptr;
  engine::GameObject* addFriendButton = nullptr;
  engine::GameObject* editProfileButton = nullptr;
  engine::GameObject* EditButton = nullptr;
  int index = 0;
  match::Picture defaultAvatar;

  // Hides the four-player line when that mode is off; keeps the placed picture.
  void Start() override;
  // The card of seat `index` of GameManager.playerObjects; seat 0 is the
  // player himself, with the edit button instead of the friend button.
  void ShowPlayerInfo(int index);
  // The card of any player (a friend, a leaderboard row): the friend button.
  void ShowPlayerInfo(const match::Picture& avatarSprite, const std::string& name, const MyPlayerData& data);
  // Fills the card; an empty picture shows the default one.
  void FillData(const match::Picture& avatarSprite, const std::string& name, const MyPlayerData& data);

  // "N%": wins over games × 100 in single precision, to the nearest integer
  // with halves to the even one; "0%" without wins or games.
  static std::string winRate(int wins, int games);
};

}  // namespace account
