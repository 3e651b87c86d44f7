#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

namespace engine {
class Device;
}
namespace game {
class GameGUIController;
}

namespace app {

// Tells the course of a match on one device, line by line, as its player
// sees it: the seats, whose turn it is, every throw, every move with the
// captures it makes, every finish and leave, and at the end the rows of the
// results window and the local player's payout. It looks at the match scene
// once per call; calling it after every frame misses nothing, since a throw
// animates for several frames and every move stays on the board.
class MatchCourse {
 public:
  MatchCourse(engine::Device& device, std::ostream& out);

  // Prints what changed since the last look.
  void observe();
  // The results window has been shown and told.
  bool resultsTold() const { return resultsTold_; }

 private:
  game::GameGUIController* controller() const;
  const std::string& seatName(int seat) const;
  void tellStart(const game::GameGUIController& gui);
  void tellMoves(const game::GameGUIController& gui);
  void tellFinishesAndLeaves(const game::GameGUIController& gui);
  void tellTurn(const game::GameGUIController& gui);
  void tellThrows(const game::GameGUIController& gui);
  void tellResults(const game::GameGUIController& gui);
  void tellThrowWithoutMove();
  void line(const std::string& text);

  engine::Device& device_;
  std::ostream& out_;
  bool started_ = false;
  bool resultsTold_ = false;
  int turn_ = -1;
  int throwWithoutMove_ = -1;  // the seat whose last throw has not moved a pawn yet
  std::size_t finished_ = 0;
  std::vector<std::string> names_;
  std::vector<std::array<int, 4>> positions_;  // per seat, per pawn: route entry, -1 in the yard
  std::vector<bool> rolling_;
  std::vector<bool> left_;
};

}  // namespace app
