#pragma once

#include <cstdint>
#include <string_view>

namespace match {

// The game's shared enumerations; their values travel in room properties and
// match events, so they are fixed.

enum class MyGameType : std::int32_t { TwoPlayer = 0, FourPlayer = 1, Private = 2 };

enum class MyGameMode : std::int32_t { Classic = 0, Master = 1, Quick = 2 };

// Board event codes.
enum class EnumGame : std::uint8_t { DiceRoll = 50, PawnMove = 51, PawnRemove = 52 };

// Match and room event codes.
enum class EnumPhoton : std::uint8_t {
  BeginPrivateGame = 171,
  NextPlayerTurn = 172,
  StartWithBots = 173,
  StartGame = 174,
  SendChatMessage = 175,
  SendChatEmojiMessage = 176,
  AddFriend = 177,
  FinishedGame = 178,
  ReadyToPlay = 179,
};

// Where a full-screen advertisement is requested.
enum class AdLocation : std::int32_t {
  GameStart = 0,
  GameOver = 1,
  LevelComplete = 2,
  Pause = 3,
  FacebookFriends = 4,
  GameFinishWindow = 5,
  StoreWindow = 6,
  GamePropertiesWindow = 7,
  LeaderboardsWindow = 8,
};

// Enumerator names as they appear in match keys ("ClassicTwoPlayer500").
std::string_view toString(MyGameType type);
std::string_view toString(MyGameMode mode);

}  // namespace match
