#pragma once

#include "engine/component.h"

namespace lobby {

// One table button of the table-list screen: a fixed number of seats and fee.
class SelectedTabluButtonClicked : public engine::Component {
 public:
  int tableNumber = 2;
  int fee = 500;

  // Replaces every click handler of the object's button with startGame.
  void Start() override;
  // Checks the coins, then starts a random table, or offline the match scene.
  void startGame();
};

}  // namespace lobby
