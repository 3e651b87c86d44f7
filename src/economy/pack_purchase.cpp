#include "economy/pack_purchase.h"

#include <string>

#include "account/my_player_data.h"
#include "match/game_manager.h"

namespace economy {

using account::MyPlayerData;

std::string_view packListKey(PackList list) {
  return list == PackList::Chats ? MyPlayerData::ChatsKey : MyPlayerData::EmojiKey;
}

// An absent list counts as empty: appending to the "error" that GetEmoji
// reads for a missing key would store that text as if it were an entry.
bool buyPack(PackList list, int index, int price) {
  MyPlayerData& record = match::GameManager::Instance().myPlayerData;
  const int coins = record.GetCoins();
  if (price > coins) return false;
  const std::string_view key = packListKey(list);
  const std::string owned = record.value(key).value_or("") + MyPlayerData::ownedItemEntry(index);
  record.UpdateUserData({{std::string(MyPlayerData::CoinsKey), std::to_string(coins - price)},
                         {std::string(key), owned}});
  return true;
}

}  // namespace economy
