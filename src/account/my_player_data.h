#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace account {

// One player's backend user data: key to text value, with typed getters.
// A record may have no map yet (before the first load).
class MyPlayerData {
 public:
  using Map = std::map<std::string, std::string, std::less<>>;

  static constexpr std::string_view TitleFirstLoginKey = "TitleFirstLogin";
  static constexpr std::string_view TotalEarningsKey = "TotalEarnings";
  static constexpr std::string_view GamesPlayedKey = "GamesPlayed";
  static constexpr std::string_view TwoPlayerWinsKey = "TwoPlayerWins";
  static constexpr std::string_view FourPlayerWinsKey = "FourPlayerWins";
  static constexpr std::string_view PlayerName = "PlayerName";
  static constexpr std::string_view CoinsKey = "coinsLeaderboard";
  static constexpr std::string_view ChatsKey = "Chats";
  static constexpr std::string_view EmojiKey = "Emoji";
  static constexpr std::string_view AvatarIndexKey = "AvatarIndex";
  static constexpr std::string_view FortuneWheelLastFreeKey = "FortuneWheelLastFreeTime";

  MyPlayerData() = default;
  explicit MyPlayerData(Map data) : data(std::move(data)) {}

  std::optional<Map> data;

  // Typed getters; a missing or unparsable number reads as 0.
  int GetCoins() const { return intValue(CoinsKey); }
  int GetTotalEarnings() const { return intValue(TotalEarningsKey); }
  int GetTwoPlayerWins() const { return intValue(TwoPlayerWinsKey); }
  int GetFourPlayerWins() const { return intValue(FourPlayerWinsKey); }
  // -1 when the record has no map.
  int GetPlayedGamesCount() const { return data ? intValue(GamesPlayedKey) : -1; }
  std::string GetAvatarIndex() const { return text(AvatarIndexKey, ""); }
  std::string GetChats() const { return text(ChatsKey, ""); }
  std::string GetEmoji() const { return text(EmojiKey, "error"); }
  std::string GetPlayerName() const { return text(PlayerName, "Error"); }

  // The raw value of a key, or nullopt.
  std::optional<std::string> value(std::string_view key) const;

 private:
  int intValue(std::string_view key) const;
  std::string text(std::string_view key, std::string_view absent) const;
};

}  // namespace account
