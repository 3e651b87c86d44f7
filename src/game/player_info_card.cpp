/*
 * Fills the card from a picture, a name and an account record, then opens its window. Each missing
 * object or component is skipped on its own, so the other parts are still filled. Close hides the
 * window but leaves its contents in place until the next ShowPlayerInfo writes over them.
 */
#include "game/player_info_card.h"

#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/text.h"

namespace game {

void PlayerInfoCard::ShowPlayerInfo(const match::Picture& picture, const std::string& name,
                                    const account::MyPlayerData& data) {
  if (auto* image = Avatar ? Avatar->getComponent<engine::Image>() : nullptr) image->picture = picture;
  if (auto* text = Name ? Name->getComponent<engine::Text>() : nullptr) text->text = name;
  if (auto* text = Statistics ? Statistics->getComponent<engine::Text>() : nullptr) {
    // The getters run only when the record holds data; otherwise the text is emptied, which also
    // removes the figures of the player shown before.
    text->text = !data.data ? std::string()
                            : "Games played: " + std::to_string(data.GetPlayedGamesCount()) +
                                  "\nTwo player wins: " + std::to_string(data.GetTwoPlayerWins()) +
                                  "\nFour player wins: " + std::to_string(data.GetFourPlayerWins()) +
                                  "\nTotal earnings: " + std::to_string(data.GetTotalEarnings()) +
                                  "\nCoins: " + std::to_string(data.GetCoins());
  }
  if (AddFriendButton) AddFriendButton->setActive(true);
  if (Window) Window->setActive(true);
}

void PlayerInfoCard::Close() {
  if (Window) Window->setActive(false);
}

}  // namespace game
