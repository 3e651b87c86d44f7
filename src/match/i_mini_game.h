#pragma once

namespace match {

// What the turn cycle needs from the board of the running match.
class IMiniGame {
 public:
  virtual ~IMiniGame() = default;
  // The local player's turn begins.
  virtual void setMyTurn() = 0;
  // The local player's turn has ended.
  virtual void setOpponentTurn() = 0;
  // A bot seat is to throw: first at the start of its turn, not for an extra throw.
  virtual void BotTurn(bool first) = 0;
};

}  // namespace match
