/*
 * Fills the player card from one of three sources: the signed-in player's own fields, a seat of
 * the running match, or a record handed in by the caller. Both ShowPlayerInfo overloads pick the
 * buttons and open the window, then leave the values to FillData. Names of other players go
 * through shownPlayerName first, the player's own does not. Start has to run before a fill with an
 * empty picture, because it keeps the placed picture that FillData falls back to.
 */
#include "account/player_info_controller.h"

#include <cmath>

#include "account/my_player_data.h"
#include "account/player_name_check.h"
#include "config/static_strings.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/object_edits.h"
#include "engine/text.h"
#include "match/game_manager.h"
#include "match/player_object.h"

namespace account {
namespace {

void setShown(engine::GameObject* object, bool shown) {
  if (object) object->setActive(shown);
}

}  // namespace

void PlayerInfoController::Start() {
  if (!config::StaticStrings::isFourPlayerModeEnabled) {
    setShown(FourPlayerWinsValue, false);
    setShown(FourPlayerWinsText, false);
  }
  if (auto* image = avatar ? avatar->getComponent<engine::Image>() : nullptr) defaultAvatar = image->picture;
}

void PlayerInfoController::ShowPlayerInfo(int seat) {
  match::GameManager& gm = match::GameManager::Instance();
  // Seat 0 passes without a look at the list, since its data comes from the manager's own fields.
  // Any other seat must be in range and non-null, because it is dereferenced below. A refused seat
  // leaves index and the window as they were.
  if (seat != 0 && (seat < 0 || seat >= static_cast<int>(gm.playerObjects.size()) || !gm.playerObjects[seat])) {
    device().log().error("Player card: no seat " + std::to_string(seat));
    return;
  }
  index = seat;
  setShown(window, true);
  if (seat == 0) {
    FillData(gm.avatarMy, gm.nameMy, gm.myPlayerData);
    setShown(addFriendButton, false);
    setShown(editProfileButton, true);
    return;
  }
  const match::PlayerObject& player = *gm.playerObjects[seat];
  setShown(addFriendButton, true);
  setShown(editProfileButton, false);
  FillData(player.avatar, shownPlayerName(player.name), player.data);
}

void PlayerInfoController::ShowPlayerInfo(const match::Picture& avatarSprite, const std::string& name,
                                          const MyPlayerData& data) {
  setShown(editProfileButton, false);
  setShown(addFriendButton, true);
  setShown(window, true);
  FillData(avatarSprite, shownPlayerName(name), data);
}

void PlayerInfoController::FillData(const match::Picture& avatarSprite, const std::string& name,
                                    const MyPlayerData& data) {
  if (auto* image = avatar ? avatar->getComponent<engine::Image>() : nullptr) {
    image->picture = avatarSprite.empty() ? defaultAvatar : avatarSprite;
  }
  setText(playername, name);
  // A negative count is shown as 0, and winRate then answers "0%".
  const int games = std::max(data.GetPlayedGamesCount(), 0);
  const int wins = data.GetTwoPlayerWins() + data.GetFourPlayerWins();
  setText(TotalEarningsValue, std::to_string(data.GetTotalEarnings()));
  setText(GamesPlayedValue, std::to_string(games));
  setText(CurrentMoneyValue, std::to_string(data.GetCoins()));
  setText(GamesWonValue, std::to_string(wins));
  setText(TwoPlayerWinsValue, std::to_string(data.GetTwoPlayerWins()));
  setText(FourPlayerWinsValue, std::to_string(data.GetFourPlayerWins()));
  setText(WinRateValue, winRate(wins, games));
}

std::string PlayerInfoController::winRate(int wins, int games) {
  // Also keeps the division below away from zero games.
  if (wins <= 0 || games <= 0) return "0%";
  // 1 win in 8 games is 12.5, a half that goes to the even 12%; 3 in 8 is 37.5 and becomes 38%.
  const float rate = static_cast<float>(wins) / static_cast<float>(games) * 100.0f;
  return std::to_string(std::lrintf(rate)) + "%";
}

}  // namespace account
