/*
 * Shows and sells one emoji pack. fillData copies the picture list and pack size from a shared
 * object, adds the pack's pictures and marks the pack when the player's emoji list contains it.
 * buyEmoji then relies on the stored index and price.
 */
#include "economy/emoji_shop_controller.h"

#include <string>

#include "account/my_player_data.h"
#include "account/static_game_variables_controller.h"
#include "config/static_strings.h"
#include "economy/chat_shop_controller.h"
#include "economy/coin_format.h"
#include "economy/pack_purchase.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/text.h"
#include "match/game_manager.h"

namespace economy {

using account::StaticGameVariablesController;
using config::StaticStrings;

void EmojiShopController::fillData(int i) {
  engine::GameObject* holder = device().find(StaticGameVariablesController::kObjectName);
  auto* shared = holder ? holder->getComponent<StaticGameVariablesController>() : nullptr;
  // A refused pack returns before a field changes, so the entry keeps its former content.
  if (!shared || i < 0 || i >= static_cast<int>(StaticStrings::emojisPrices.size())) {
    device().log().error("Shop: no emoji pack " + std::to_string(i));
    return;
  }
  emojiSprites = shared->emoji;
  emojiPerPack = shared->emojiPerPack;
  index = i;
  price = StaticStrings::emojisPrices[i];
  if (priceText) priceText->text = coinFormat(price);
  // Without a parent or template no picture is made, but the price and the owned mark are still
  // set.
  for (int k = 0; k < emojiPerPack && parent && pictureTemplate; ++k) {
    // With 12 pictures per pack, shop pack 0 starts at picture 12, after the free pack's 0 to 11.
    const std::size_t sprite = static_cast<std::size_t>(emojiPerPack * (i + 1) + k);
    // A list that is too short ends the pack early.
    if (sprite >= emojiSprites.size()) break;
    engine::GameObject& picture = pictureTemplate(*parent);
    if (auto* image = picture.getComponent<engine::Image>()) image->picture = emojiSprites[sprite];
  }
  const std::string owned = match::GameManager::Instance().myPlayerData.GetEmoji();
  if (!owned.empty() && account::MyPlayerData::ownsItem(owned, index)) markOwned(button, buttonText);
}

void EmojiShopController::buyEmoji() {
  if (!buyPack(PackList::Emoji, index, price)) {
    showNotEnoughCoins();
    return;
  }
  markOwned(button, buttonText);
}

}  // namespace economy
