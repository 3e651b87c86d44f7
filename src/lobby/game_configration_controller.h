#pragma once

#include <array>

#include "engine/component.h"
#include "match/game_enums.h"

namespace engine {
class Button;
class GameObject;
class Text;
class Toggle;
}  // namespace engine

namespace lobby {

// The game-configuration screen: the rules variant by three toggles, the
// entry fee by minus and plus over the table list, and the start.
class GameConfigrationController : public engine::Component {
 public:
  engine::Text* TitleText = nullptr;
  engine::Text* bidText = nullptr;
  engine::Button* MinusButton = nullptr;
  engine::Button* PlusButton = nullptr;
  std::array<engine::Toggle*, 3> Toggles{};
  int currentBidIndex = 0;
  // Toggle i selects modes[i].
  static constexpr std::array<match::MyGameMode, 3> modes = {match::MyGameMode::Classic, match::MyGameMode::Quick,
                                                             match::MyGameMode::Master};
  engine::GameObject* privateRoomJoin = nullptr;

  // Shows the screen: fee 500, Classic, the title of the chosen type.
  void Show();
  // Hides the screen: handlers removed, the fee label back to 500.
  void HideThisScreen();

  void IncreaseBid();
  void DecreaseBid();
  // Shows the fee label of currentBidIndex; with changeBidInGM also sets GameManager.payoutCoins.
  void UpdateBid(bool changeBidInGM);
  void ChangeGameMode(bool isActive, match::MyGameMode mode);
  // Checks the coins, then starts a random table, a private room, or the wait in a joined one.
  void startGame();
  // The create-a-private-room choice.
  void setCreatedProvateRoom();

 private:
  // Keeps exactly one toggle on, like a radio group.
  void onToggle(int index, bool on);
};

}  // namespace lobby
