#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "match/game_enums.h"
#include "rules/fake_room.h"
#include "rules/game_scene_builder.h"
#include "support/test_device.h"

namespace match {
class GameManager;
}
namespace rules {
class GameDiceController;
class LudoGameController;
class LudoPawnController;
}  // namespace rules

namespace rules_test {

// The pawn-move event's code, as the tests read it from the fake room.
inline constexpr std::uint8_t kPawnMove = static_cast<std::uint8_t>(match::EnumGame::PawnMove);

class TurnControlStandIn;

// One device with "GameScene" loaded and the seats of a match set up as the
// match controller would: seat s sits at screen position s - localSeat
// (two seats: the other one on the diagonal, position 2), pawns told their
// seat, dice and home locks handed to the seats, home locks shown in the
// modes that have them. Seat ids containing "_BOT" are bots.
class BoardFixture {
 public:
  struct Options {
    std::vector<std::string> seats = {"alice", "bob", "carol", "dave"};
    int localSeat = 0;
    match::MyGameMode mode = match::MyGameMode::Classic;
    std::uint64_t seed = 7;
    std::string name = "phone";
  };

  explicit BoardFixture(Options options);
  BoardFixture() : BoardFixture(Options{}) {}
  ~BoardFixture();

  engine::Device& device() { return *device_; }
  match::GameManager& gm();
  rules::LudoGameController& board() { return *scene_.controller; }
  TurnControlStandIn& turns() { return *turns_; }
  FakeRoom& room() { return room_; }
  const rules::BoardScene& scene() const { return scene_; }
  rules::LudoPawnController& pawn(int seat, int index);
  rules::GameDiceController& die(int seat);
  int positionOf(int seat) const;
  int seatCount() const { return static_cast<int>(options_.seats.size()); }

  // Board set-up without animation: set on the plain board, then shown.
  // Puts a pawn at rest on its route entry (-1: in the yard). A local pawn
  // counts as moved by the local player before, like every local pawn that
  // has left the yard.
  void place(int seat, int index, int entry);
  // Two pawns of one seat already on the same square become a joint.
  void makeJoint(int seat, int first, int leader);
  // The seat has captured before: its home lock is open.
  void openHome(int seat);
  // The seat whose turn it is, on this device.
  void setTurn(int seat);
  // Route entry of `seat` that lies on common track square `track`.
  int entryAt(int seat, int track) const;

  // Virtual time on this device.
  void run(double seconds);
  // Runs until no pawn moves and nothing is due within `settle` seconds.
  void settle(double maxSeconds = 10);
  bool anyPawnMoving() const;

 private:
  void setUpSeats();

  Options options_;
  FakeRoom room_;  // outlives the device: the board stops listening when the device ends
  testing_support::TestDevice device_;
  rules::BoardScene scene_;
  TurnControlStandIn* turns_ = nullptr;
};

}  // namespace rules_test
