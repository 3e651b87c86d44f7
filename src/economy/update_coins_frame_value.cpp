/*
 * Polls the balance in an endless coroutine and rewrites the label on its own object.
 */
#include "economy/update_coins_frame_value.h"

#include "economy/coin_format.h"
#include "engine/game_object.h"
#include "engine/text.h"
#include "match/game_manager.h"

namespace economy {

void UpdateCoinsFrameValue::Start() {
  text = gameObject().getComponent<engine::Text>();
  startCoroutine(watch());
}

engine::Task UpdateCoinsFrameValue::watch() {
  for (;;) {
    co_await engine::waitSeconds(kIntervalSeconds);
    const int coins = match::GameManager::Instance().myPlayerData.GetCoins();
    // Skipping unchanged amounts saves reformatting; the first check comes one interval after
    // Start.
    if (coins == currentValue) continue;
    currentValue = coins;
    if (text) text->text = coins == 0 ? "0" : coinFormat(coins);
  }
}

}  // namespace economy
