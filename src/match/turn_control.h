#pragma once

namespace match {

// What the board of a running match asks of the match controller: stop and
// refill the turn clock, hand the turn on, report a finished seat. The match
// controller implements it; the board controller finds it on the match
// controller's object (gUIController) and the pawns and dice call it there.
class TurnControl {
 public:
  virtual ~TurnControl() = default;
  // Stops the current seat's clock.
  virtual void PauseTimers() = 0;
  // Refills and runs the current seat's clock.
  virtual void restartTimer() = 0;
  // The current turn is over; hand it on.
  virtual void SendFinishTurn() = 0;
  // The current seat has finished the game.
  virtual void FinishedGame() = 0;
  // Seat index whose turn it is.
  virtual int GetCurrentPlayerIndex() const = 0;
  // Plays the sound that tells the local player it is their turn.
  virtual void PlayMyTurnSound() = 0;
};

}  // namespace match
