// The members of MyPlayerData that reach beyond the record: the backend, the
// device clock and the signed-in player's shown name and picture.
#include <string>

#include "account/my_player_data.h"
#include "account/static_game_variables_controller.h"
#include "account/user_data_writes.h"
#include "engine/device.h"
#include "config/static_strings.h"
#include "match/game_manager.h"

namespace account {

MyPlayerData::MyPlayerData(Map map, bool myData) : data(std::move(map)) {
  if (!myData) return;
  match::GameManager& gm = match::GameManager::Instance();
  // "fb" before the social picture has been fetched (or without one) shows
  // the first built-in avatar rather than nothing.
  const std::string avatarIndex = GetAvatarIndex();
  const bool social = avatarIndex == "fb" && !gm.facebookAvatar.empty();
  gm.avatarMy = social ? gm.facebookAvatar : StaticGameVariablesController::builtInAvatar(avatarIndex);
  gm.nameMy = GetPlayerName();
}

std::string MyPlayerData::currentTicks() {
  return std::to_string(engine::Device::current().localClockTicks());
}

std::string MyPlayerData::GetLastFortuneTime() {
  if (auto stored = value(FortuneWheelLastFreeKey)) return *stored;
  std::string now = currentTicks();
  UpdateUserData({{std::string(FortuneWheelLastFreeKey), now}});
  return now;
}

void MyPlayerData::mergeHeldKeys(const Entries& values) {
  if (!data) data.emplace();
  for (const auto& [key, newValue] : values) {
    if (auto it = data->find(key); it != data->end()) it->second = newValue;
  }
}

// The local copy changes at once, before the backend confirms, so two changes
// in a row both see the first.
void MyPlayerData::UpdateUserData(const Entries& values) {
  match::GameManager::Instance().gameStartUserDataUpdateCounter += 1;
  mergeHeldKeys(values);
  UserDataWrites::of(engine::Device::current()).send(values);
}

MyPlayerData::Entries MyPlayerData::InitialUserData(bool fb) {
  using config::StaticStrings;
  const int coins = fb ? StaticStrings::initCoinsCountFacebook : StaticStrings::initCoinsCountGuest;
  return {
      {std::string(TotalEarningsKey), "0"},
      {std::string(ChatsKey), ""},
      {std::string(EmojiKey), ""},
      {std::string(CoinsKey), std::to_string(coins)},
      {std::string(AvatarIndexKey), fb ? "fb" : "0"},
      {std::string(GamesPlayedKey), "0"},
      {std::string(TwoPlayerWinsKey), "0"},
      {std::string(FourPlayerWinsKey), "0"},
      {std::string(TitleFirstLoginKey), "1"},
      {std::string(FortuneWheelLastFreeKey), currentTicks()},
  };
}

}  // namespace account
