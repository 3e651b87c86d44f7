#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace account {

// One player's backend user data: key to text value, with typed getters and
// the one write path. A record may have no map yet (before the first load).
//
// The record itself (getters, owned-item lists) stands alone so that the
// match record can hold one; the members that reach the backend, the clock
// and GameManager (UpdateUserData, InitialUserData, GetLastFortuneTime and
// the own-record constructor) are defined in my_player_data_sync.cpp, part
// of the account library.
class MyPlayerData {
 public:
  using Map = std::map<std::string, std::string, std::less<>>;
  // Values to write, in the order they were put in.
  using Entries = std::vector<std::pair<std::string, std::string>>;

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

  // Constructors
  // A record without a map.
  MyPlayerData() = default;
  // Somebody else's record: keeps the map and touches nothing else.
  explicit MyPlayerData(Map data) : data(std::move(data)) {}
  // With myData the signed-in player's shown picture (the social picture for
  // "fb", else the built-in avatar at that index) and name are set from it.
  MyPlayerData(Map data, bool myData);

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
  // The stored free-spin time; when absent, the current tick count, which is
  // written (the local map does not gain the key, so each call is newer).
  std::string GetLastFortuneTime();

  // The raw value of a key, or nullopt.
  std::optional<std::string> value(std::string_view key) const;

  // Writing
  // The only write path: counts a pending write in GameManager, replaces the
  // local values of keys already held, and sends exactly these values with
  // public permission; a refused write is sent again until it is accepted.
  void UpdateUserData(const Entries& values);
  // The data of an account new to this game (social: more coins and the
  // social picture); "PlayerName" is not part of it.
  static Entries InitialUserData(bool fb);
  // The local half of a write: creates the map if there is none and replaces
  // the values of the keys it already holds; other keys are not added.
  void mergeHeldKeys(const Entries& values);

  // Owned-item lists ("Chats", "Emoji"): one ";'<index>'" entry per bought item.
  static std::string ownedItemEntry(int index);
  // Whether the list holds the quoted index anywhere (a plain substring test).
  static bool ownsItem(std::string_view list, int index);

  // The current local clock as the decimal tick count the record stores.
  static std::string currentTicks();

 private:
  int intValue(std::string_view key) const;
  std::string text(std::string_view key, std::string_view absent) const;
};

}  // namespace account
