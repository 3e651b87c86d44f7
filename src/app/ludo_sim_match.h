#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/random.h"
#include "match/game_enums.h"
#include "rules/move.h"
#include "services/room_types.h"
#include "sim/sim_world.h"

namespace engine {
class Button;
class Device;
class GameObject;
}  // namespace engine
namespace match {
class GameManager;
}
namespace game {
class GameGUIController;
}
namespace rules {
class Board;
class GameDiceController;
class LudoGameController;
class LudoPawnController;
}  // namespace rules

namespace app {

// One simulated match: the in-process server, a phone per human seat (each
// with its own latency), bots filling the other seats from one shared bot
// script, the "GameScene" of every phone, and scripted players tapping like
// people do. After every change of a phone's board (a move carried out, a
// pawn sent home) that board is compared with the others' after the same
// number of changes, and whenever a phone's pawns are at rest they must
// show its board; the first disagreement stops the match and is reported
// with both boards and the events that led there.
class SimMatch {
 public:
  struct Options {
    std::uint64_t seed = 1;
    int seats = 4;
    int humans = 2;  // seats 0..humans-1 of the table are people, the rest bots
    match::MyGameType type = match::MyGameType::FourPlayer;
    match::MyGameMode mode = match::MyGameMode::Classic;
    int fee = 500;
    double maxLatency = 0.3;     // each phone's one-way latency is drawn from 0..maxLatency
    std::vector<double> latencies;  // or given, per phone in the order of their ids
    // Every message to or from a phone waits a further 0..maxJitter, drawn
    // per message; the messages behind a slow one then arrive in a burst.
    double maxJitter = 0.0;
    double timeoutChance = 0.0;  // a die offered is left alone until the clock runs out
    double leaveChance = 0.0;    // a player offered the die leaves the match instead
    bool secondPlayerOnDiagonal = true;
    // Players tap by themselves; off, a test drives them.
    bool scriptedPlayers = true;
    double maxSeconds = 4 * 3600;
    // Every phone runs a frame whenever any does, as if they shared one frame clock.
    bool stepTogether = false;
    // Nobody watches a simulated phone, so it jumps from one animation's end
    // to the next; on, it runs frames at 1/60 s while it animates, as a
    // phone on a screen does.
    bool framesWhileAnimating = false;
    // Adjusts a phone's match record (owned items, settings) before its match scene loads.
    std::function<void(int human, match::GameManager&)> prepare;
    // Prints the course of the match (throws, moves, captures, finishes, places, payouts).
    std::function<void(const std::string&)> trace;
  };

  // An event a phone received, kept for a divergence report.
  struct HeardEvent {
    double time = 0;
    std::uint8_t code = 0;
    services::EventContent content;
    int sender = 0;
  };

  // A board in the compact form phones are compared by: per seat one byte
  // for "may enter its home" (in a home-lock mode), then per pawn its route
  // entry and its joint partner, each plus one (entries stay below 64).
  // Every phone builds one after each change and each look at its pawns at
  // rest, so the bytes are held in place.
  struct BoardKey {
    static constexpr std::size_t kSeatBytes = 1 + 2 * rules::kPawnsPerSeat;
    std::array<char, rules::kMaxSeats * kSeatBytes> bytes{};
    std::size_t size = 0;
    bool operator==(const BoardKey&) const = default;
  };

  // One phone of the match and its player.
  struct Seat {
    std::string id;
    std::string name;
    sim::Phone* phone = nullptr;
    engine::Random policy{1};
    bool left = false;
    int coinsBefore = 0;
    // The die offer the player already decided about (by the clock's start).
    double decidedOffer = -1;
    // This phone's board after each of its changes, in order.
    std::vector<BoardKey> boards;
    std::size_t shownChecked = 0;   // the changes after which its pawns were seen at rest
    // The phone's work count when its player last looked, unless the player
    // did something then (its next look must come after the next frame).
    std::optional<std::uint64_t> workSeen;
    bool done = false;  // it shows its results, or left
    // The latest events this phone received: the n-th in events[n % kEventsKept],
    // so that a new one reuses the room of the oldest.
    static constexpr std::size_t kEventsKept = 16;
    std::array<HeardEvent, kEventsKept> events{};
    std::size_t eventsHeard = 0;
  };

  struct Result {
    bool completed = false;  // every phone reached its results or left
    std::string divergence;  // empty when all agreed
    int movesChecked = 0;
    // Per phone that stayed: the finishing order it showed and its coins.
    struct Standing {
      std::string id;
      std::vector<std::string> finishingOrder;
      int coinsBefore = 0;
      int coinsAfter = 0;
      int expectedCoins = 0;
    };
    std::vector<Standing> standings;
  };

  explicit SimMatch(Options options);
  ~SimMatch();

  // Signs the players in, seats them in one room, loads "GameScene" on every
  // phone and runs until every start gate has opened (or timed out).
  void setUp();
  // Plays until every phone shows its results or left; then checks the
  // finishing orders and the coins.
  Result play();

  // Runs the world for `seconds`, comparing a phone's boards (and, when
  // scripted, letting its player act) after each of its frames. Each phone
  // runs the frames it needs itself: a player reacts to what its screen
  // shows after the frame in which it appeared.
  void run(double seconds);
  bool runUntil(const std::function<bool()>& pred, double maxSeconds);

  // What a test needs of one phone.
  std::vector<Seat>& seats() { return seats_; }
  engine::Device& device(int human);
  match::GameManager& gameManager(int human);
  game::GameGUIController& controller(int human);
  rules::LudoGameController& boardController(int human);
  // Lets the players tap by themselves (on) or leaves them to a test (off).
  void setScriptedPlayers(bool on) { options_.scriptedPlayers = on; }
  // The player of phone `human` leaves the match: the leave control, and
  // for a player who has finished the results window's.
  void leave(int human);
  // The board phone `human` shows: per seat, per pawn, its route entry and
  // "+partner" in a joint; in a home-lock mode "*" once the seat may enter home.
  std::string board(int human);
  // The same for the board the phone's rules hold.
  std::string modelBoard(int human);
  // Sets up a position on every phone alike (a test's starting point) and
  // shows it at rest.
  void setPosition(const std::function<void(rules::Board&)>& place);
  const std::string& divergence() const { return divergence_; }
  int movesChecked() const { return movesChecked_; }
  sim::SimWorld& world() { return world_; }

 private:
  void seatPlayers();
  void prepareDevice(int human, const std::vector<std::string>& everyone, const std::string& script);
  // What a player looks at, taken from its phone's match scene; found again
  // whenever the phone has loaded a scene since.
  struct Screen {
    int loads = -1;
    match::GameManager* gameManager = nullptr;
    game::GameGUIController* gui = nullptr;
    rules::LudoGameController* board = nullptr;
    rules::GameDiceController* die = nullptr;  // the local player's
    std::vector<engine::Button*> pawns;        // the local player's
    // Per seat, per pawn: the object the seat's record names and its
    // controller, found again when the record names another object.
    struct PawnView {
      engine::GameObject* object = nullptr;
      const rules::LudoPawnController* pawn = nullptr;
    };
    std::array<std::array<PawnView, rules::kPawnsPerSeat>, rules::kMaxSeats> pawnViews{};
    // seat below kMaxSeats, pawn below kPawnsPerSeat.
    const rules::LudoPawnController* pawnOf(std::size_t seat, std::size_t pawn, engine::GameObject* object);
  };
  Screen& screen(int human);
  void afterFrame(const sim::Phone& phone);
  // True if the player tapped or left.
  bool actAsPlayer(Seat& seat, const Screen& shown);
  void recordBoard(int human, const rules::Board& board);
  void checkShownBoard(int human, Screen& shown);
  void traceLine(const std::string& line);
  std::string divergenceReport(std::size_t k, const Seat& seat, const Seat& other);
  // The board the phone shows, in the compact form it is compared by.
  static BoardKey shownKey(Screen& shown);

  Options options_;
  sim::SimWorld world_;
  engine::Random random_;
  std::vector<Seat> seats_;
  std::vector<Screen> screens_;
  std::vector<std::string> botIds_;
  std::vector<std::unique_ptr<struct EventTap>> taps_;
  std::string divergence_;
  int movesChecked_ = 0;
};

}  // namespace app
