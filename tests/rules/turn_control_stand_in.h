#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "match/turn_control.h"

namespace rules_test {

// Stands in for the match controller: records every call the board makes,
// and when `runsTurns` is set plays a plain turn cycle (next seat that has
// not finished; the local player's turn end is handed to the other devices
// through onHandOver, a bot's ends locally).
class TurnControlStandIn : public engine::Component, public match::TurnControl {
 public:
  // TurnControl
  void PauseTimers() override { calls.emplace_back("PauseTimers"); }
  void restartTimer() override { calls.emplace_back("restartTimer"); }
  void SendFinishTurn() override;
  void FinishedGame() override;
  int GetCurrentPlayerIndex() const override { return currentPlayerIndex; }
  void PlayMyTurnSound() override { calls.emplace_back("PlayMyTurnSound"); }

  int count(std::string_view call) const;
  void clear() { calls.clear(); }

  // Turn cycle
  void SetTurn();
  // Another device handed its turn on (its seat index).
  void receiveHandOver(int seat);
  // Another device's seat finished.
  void receiveFinished(int seat);
  bool matchOver() const;

  int currentPlayerIndex = 0;
  int myIndex = 0;
  bool runsTurns = false;
  std::function<void(int seat)> onHandOver;
  std::function<void(int seat)> onFinished;
  std::vector<std::string> calls;
  std::set<int> finished;

 private:
  void advance(int from);
};

}  // namespace rules_test
