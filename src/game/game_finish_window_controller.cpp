#include "engine/object_edits.h"
#include "game/game_finish_window_controller.h"

#include <string>

#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/text.h"
#include "match/player_object.h"

namespace game {
namespace {

constexpr int kRows = 4;

}  // namespace

void GameFinishWindowController::Start() {
  for (engine::GameObject* row : AvatarsMain) show(row, false);
}

// Finished seats take the first rows in their order; the seats still
// playing follow, and when more than one still plays their order is
// undecided, so their rows carry no place marker.
void GameFinishWindowController::showWindow(const std::vector<std::shared_ptr<match::PlayerObject>>& playersFinished,
                                            const std::vector<std::shared_ptr<match::PlayerObject>>& otherPlayers,
                                            int firstPlacePrize, int secondPlacePrize) {
  if (secondPlacePrize == 0) show(PrizeMainObjects[1], false);
  setText(prizeText[0], std::to_string(firstPlacePrize));
  setText(prizeText[1], std::to_string(secondPlacePrize));
  show(Window, true);
  const int finished = static_cast<int>(playersFinished.size());
  for (int r = 0; r < finished && r < kRows; ++r) fillRow(r, *playersFinished[r]);
  for (int j = 0; j < static_cast<int>(otherPlayers.size()); ++j) {
    const int r = finished + j;
    if (r >= kRows) break;
    if (r == 1) show(PrizeMainObjects[1], false);
    fillRow(r, *otherPlayers[j]);
    if (otherPlayers.size() >= 2) show(placeIndicators[r], false);
  }
}

void GameFinishWindowController::fillRow(int row, const match::PlayerObject& seat) {
  show(AvatarsMain[row], true);
  if (auto* image = AvatarsImage[row] ? AvatarsImage[row]->getComponent<engine::Image>() : nullptr)
    image->picture = seat.avatar;
  setText(Names[row], seat.name);
  if (seat.id == localId) show(Backgrounds[row], true);
}

}  // namespace game
