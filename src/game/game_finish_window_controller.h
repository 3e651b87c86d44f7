#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/component.h"

namespace engine {
class GameObject;
}
namespace match {
class PlayerObject;
}

namespace game {

// The results window: one row per seat in finishing order, the seats still
// playing after them, the prizes of the first two places, and the local
// player's row highlighted.
class GameFinishWindowController : public engine::Component {
 public:
  engine::GameObject* Window = nullptr;
  std::array<engine::GameObject*, 4> AvatarsMain{};
  std::array<engine::GameObject*, 4> AvatarsImage{};
  std::array<engine::GameObject*, 4> Names{};
  std::array<engine::GameObject*, 4> Backgrounds{};
  std::array<engine::GameObject*, 2> PrizeMainObjects{};
  std::array<engine::GameObject*, 2> prizeText{};
  std::array<engine::GameObject*, 4> placeIndicators{};
  // The local player's id, whose row is highlighted.
  std::string localId;

  // Every row starts hidden.
  void Start() override;

  void showWindow(const std::vector<std::shared_ptr<match::PlayerObject>>& playersFinished,
                  const std::vector<std::shared_ptr<match::PlayerObject>>& otherPlayers, int firstPlacePrize,
                  int secondPlacePrize);

 private:
  void fillRow(int row, const match::PlayerObject& seat);
};

}  // namespace game
