/*
 * Runs one chat pack's shop entry from display to purchase. fillData stores the index and price
 * that buy later hands to buyPack, so it has to run before a purchase. The owned look and the
 * dialog for too few coins are free functions, since they need no entry state.
 */
#include "economy/chat_shop_controller.h"

#include <cstddef>

#include "account/my_player_data.h"
#include "config/static_strings.h"
#include "economy/coin_format.h"
#include "engine/button.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/text.h"
#include "match/game_manager.h"

namespace economy {

using config::StaticStrings;

// Either object may be null or lack its component; the other is still updated.
void markOwned(engine::GameObject* button, engine::GameObject* buttonText) {
  if (auto* b = button ? button->getComponent<engine::Button>() : nullptr) b->interactable = false;
  if (auto* t = buttonText ? buttonText->getComponent<engine::Text>() : nullptr) t->text = "Owned";
}

void showNotEnoughCoins() {
  if (engine::GameObject* dialog = match::GameManager::Instance().dialog) {
    dialog->setActive(true);
    return;
  }
  engine::Device::current().log().warn("Shop: no dialog to tell that the coins do not suffice");
}

// Pack numbers come from the list builder, which counts the configured
// packs; one out of range is a scene mistake and shows nothing.
void ChatShopController::fillData(int i) {
  if (i < 0 || i >= static_cast<int>(StaticStrings::chatNames.size())) {
    device().log().error("Shop: no chat pack " + std::to_string(i));
    return;
  }
  index = i;
  // The range check used chatNames; chatPrices and chatMessagesExtended also hold six entries, so
  // one index fits all three.
  price = StaticStrings::chatPrices[i];
  if (priceText) priceText->text = coinFormat(price);
  if (chatName) chatName->text = std::string(StaticStrings::chatNames[i]);
  const auto& messages = StaticStrings::chatMessagesExtended[i];
  for (std::size_t k = 0; k < bubbles.size(); ++k) {
    engine::GameObject* bubble = bubbles[k];
    // The size test must stay first: a seventh bubble would otherwise read past the six messages.
    const bool used = k < messages.size() && !messages[k].empty();
    bubble->setActive(used);
    if (!used || bubble->children().empty()) continue;
    if (auto* text = bubble->children().front()->getComponent<engine::Text>()) text->text = std::string(messages[k]);
  }
  const std::string owned = match::GameManager::Instance().myPlayerData.GetChats();
  if (!owned.empty() && account::MyPlayerData::ownsItem(owned, index)) markOwned(button, buttonText);
}

void ChatShopController::buyChat() { buy(PackList::Chats); }

void ChatShopController::buyEmoji() { buy(PackList::Emoji); }

void ChatShopController::buy(PackList list) {
  // When buyPack returns false the button is left as it was, so the player can try again.
  if (!buyPack(list, index, price)) {
    showNotEnoughCoins();
    return;
  }
  markOwned(button, buttonText);
}

}  // namespace economy
