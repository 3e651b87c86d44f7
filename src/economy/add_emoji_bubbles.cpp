/*
 * Builds the emoji shop's entries from the pack count held by a shared object looked up by name,
 * and logs an error when that is not found.
 */
#include "economy/add_emoji_bubbles.h"

#include "account/static_game_variables_controller.h"
#include "economy/emoji_shop_controller.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"

namespace economy {

void AddEmojiBubbles::Start() {
  if (!entryTemplate || !container) return;
  using account::StaticGameVariablesController;
  engine::GameObject* holder = device().find(StaticGameVariablesController::kObjectName);
  auto* shared = holder ? holder->getComponent<StaticGameVariablesController>() : nullptr;
  if (!shared) {
    device().log().error("Shop: no emoji pictures to sell");
    return;
  }
  // Pack 0 is not sold, so five packs give the entries 0 to 3.
  for (int i = 0; i <= shared->packsCount - 2; ++i) {
    EmojiShopController& entry = entryTemplate(*container);
    entry.fillData(i);
    entry.gameObject().rect().scale = {1, 1, 1};
  }
}

}  // namespace economy
