/*
 * Fills a container with shop entries, one per configured chat name, using a factory supplied from
 * outside; without either it builds nothing.
 */
#include "economy/add_chat_bubbles.h"

#include "config/static_strings.h"
#include "economy/chat_shop_controller.h"
#include "engine/game_object.h"

namespace economy {

void AddChatBubbles::Start() {
  if (!entryTemplate || !container) return;
  for (int i = 0; i < static_cast<int>(config::StaticStrings::chatNames.size()); ++i) {
    ChatShopController& entry = entryTemplate(*container);
    entry.fillData(i);
    entry.gameObject().rect().scale = {1, 1, 1};
  }
}

}  // namespace economy
