/*
 * Turns the state of one device's match scene into lines of text by comparing it with what was
 * remembered at the previous look. Each call of observe() finds the scene's controller again and,
 * once play is open, writes the seats (the first time), the moves, the finishes and leaves, and
 * then either the results or the turn and the throws. Moves must be read before turns and throws:
 * a pawn that went forward clears throwWithoutMove_, which the next turn or throw would otherwise
 * report as a throw without a move.
 */
#include "app/match_course.h"

#include <ostream>

#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/text.h"
#include "game/game_finish_window_controller.h"
#include "game/game_gui_controller.h"
#include "game/player_avatar_controller.h"
#include "match/game_enums.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "rules/board.h"
#include "rules/game_dice_controller.h"
#include "rules/ludo_game_controller.h"

namespace app {
namespace {

const char* modeName(match::MyGameMode mode) {
  switch (mode) {
    case match::MyGameMode::Classic:
      return "Classic";
    case match::MyGameMode::Quick:
      return "Quick";
    case match::MyGameMode::Master:
      return "Master";
  }
  return "?";
}

// A missing object or one without a Text gives an empty string, so a row can be put together
// without checking each part.
std::string shownText(const engine::GameObject* object) {
  const auto* text = object ? object->getComponent<engine::Text>() : nullptr;
  return text ? text->text : "";
}

bool shown(const engine::GameObject* object) { return object && object->activeInHierarchy(); }

// Null while the scene or its controller is absent. The board belongs to the controller, so it is
// looked up at each look and not kept.
rules::Board* boardOf(engine::Device& device) {
  engine::GameObject* specific = device.findPath("GameScene/GameSpecific");
  auto* controller = specific ? specific->getComponent<rules::LudoGameController>() : nullptr;
  return controller ? &controller->model() : nullptr;
}

}  // namespace

MatchCourse::MatchCourse(engine::Device& device, std::ostream& out) : device_(device), out_(out) {}

game::GameGUIController* MatchCourse::controller() const {
  engine::GameObject* gui = device_.findPath("GameScene/GameGui");
  return gui ? gui->getComponent<game::GameGUIController>() : nullptr;
}

const std::string& MatchCourse::seatName(int seat) const { return names_[static_cast<std::size_t>(seat)]; }

void MatchCourse::line(const std::string& text) { out_ << text << std::endl; }

// Nothing is told before the start gate opens: until then the seats and the
// board are still being set up.
void MatchCourse::observe() {
  if (resultsTold_) return;
  game::GameGUIController* gui = controller();
  if (!gui || !gui->AllPlayersReady) return;
  // Must come first: it fills names_, positions_, rolling_ and left_, which the later steps index
  // by seat.
  if (!started_) tellStart(*gui);
  tellMoves(*gui);
  tellFinishesAndLeaves(*gui);
  // The moves and finishes seen in this same look are already written, so the winning move stands
  // above the results. Turn and throws are skipped from here on.
  if (gui->FinishWindowActive) {
    tellResults(*gui);
    return;
  }
  tellTurn(*gui);
  tellThrows(*gui);
}

void MatchCourse::tellStart(const game::GameGUIController& gui) {
  started_ = true;
  const auto& gm = device_.singleton<match::GameManager>();
  line("match: " + std::string(modeName(gm.mode)) + ", " + std::to_string(gui.playerObjects.size()) +
       " seats, entry fee " + std::to_string(gm.payoutCoins) + ", prizes " +
       std::to_string(gui.firstPlacePrize) + " for 1st and " + std::to_string(gui.secondPlacePrize) +
       " for 2nd");
  for (std::size_t s = 0; s < gui.playerObjects.size(); ++s) {
    const match::PlayerObject& seat = *gui.playerObjects[s];
    // A seat without a name goes by its id in every later line.
    names_.push_back(seat.name.empty() ? seat.id : seat.name);
    line("seat " + std::to_string(s) + ": " + names_.back() +
         (static_cast<int>(s) == gui.myIndex ? " (you)"
          : seat.isBot                       ? " (bot)"
                                             : ""));
  }
  // Every pawn counts as being in the yard at first, so one that already stands on the board at
  // the first look is told as brought out.
  positions_.assign(names_.size(), {-1, -1, -1, -1});
  rolling_.assign(names_.size(), false);
  left_.assign(names_.size(), false);
}

// Every pawn that stands elsewhere than at the last look: pawns that went
// forward were moved by their seat; pawns sent back to the yard were
// captured, or went home with a seat that left.
void MatchCourse::tellMoves(const game::GameGUIController& gui) {
  rules::Board* board = boardOf(device_);
  if (!board) return;
  // Captures are held back until all seats are compared, so the move stands before the capture it
  // made. If seat 2 lands on a pawn of seat 0, the loop meets seat 0 first, yet seat 2's move is
  // printed first.
  std::vector<std::string> captures;
  for (int s = 0; s < board->seatCount() && s < static_cast<int>(positions_.size()); ++s) {
    const auto* frame = gui.avatarOf(*gui.playerObjects[static_cast<std::size_t>(s)]);
    // An inactive frame without a finish means the seat left. Its pawns' return to the yard is
    // then no capture, and tellFinishesAndLeaves writes one line for the leave instead.
    const bool seatLeft = frame && !frame->Active && !frame->finished;
    for (int p = 0; p < rules::kPawnsPerSeat; ++p) {
      const int now = board->position({s, p});
      int& before = positions_[static_cast<std::size_t>(s)][static_cast<std::size_t>(p)];
      if (now == before) continue;
      const std::string pawn = "pawn " + std::to_string(p + 1);
      // Only a pawn that stands on the route uses up its seat's throw; one sent back to the yard
      // does not.
      if (now >= 0 && s == throwWithoutMove_) throwWithoutMove_ = -1;
      if (now < 0 && !seatLeft) {
        captures.push_back(seatName(s) + "'s " + pawn + " is captured and goes back to the yard");
      } else if (now >= 0 && before < 0) {
        // Coming out is tested first because -1 is no square to name as the start of a move, and
        // reaching home is tested before the plain move. A pawn of a seat that left matches no
        // branch and is passed over silently.
        line(seatName(s) + " brings " + pawn + " out onto its start square");
      } else if (now == board->finishEntry(s)) {
        line(seatName(s) + " brings " + pawn + " home (" + std::to_string(board->finishedPawns(s)) +
             " of 4)");
      } else if (now >= 0) {
        line(seatName(s) + " moves " + pawn + " from square " + std::to_string(before) + " to " +
             std::to_string(now));
      }
      // Also done when no line was written, or the same change would be met again at every look.
      before = now;
    }
  }
  for (const std::string& capture : captures) line(capture);
}

void MatchCourse::tellFinishesAndLeaves(const game::GameGUIController& gui) {
  // finished_ counts the finishes already told, and a player's index in the list plus one is the
  // place. With one told and three in the list, this look tells places 2 and 3.
  for (; finished_ < gui.playersFinished.size(); ++finished_) {
    const int seat = gui.GetPlayerPosition(gui.playersFinished[finished_]->id);
    line(seatName(seat) + " finishes in place " + std::to_string(finished_ + 1));
  }
  for (std::size_t s = 0; s < gui.playerObjects.size() && s < left_.size(); ++s) {
    const auto* frame = gui.avatarOf(*gui.playerObjects[s]);
    // left_ keeps a leave from being told twice, and a player who has finished is not reported as
    // leaving.
    if (left_[s] || !frame || frame->Active || frame->finished) continue;
    left_[s] = true;
    line(seatName(static_cast<int>(s)) + " left the match; its pawns go back to the yard");
  }
}

// A throw that moved nothing is told once the next throw or turn shows it.
void MatchCourse::tellThrowWithoutMove() {
  if (throwWithoutMove_ >= 0) line(seatName(throwWithoutMove_) + " has no move");
  throwWithoutMove_ = -1;
}

void MatchCourse::tellTurn(const game::GameGUIController& gui) {
  if (gui.currentPlayerIndex == turn_) return;
  // The pending throw belongs to the turn that is ending, so its line goes before the new turn's.
  tellThrowWithoutMove();
  turn_ = gui.currentPlayerIndex;
  line("turn: " + seatName(turn_));
}

// A throw starts its animation with its value already drawn, so the value is
// told as the animation starts.
void MatchCourse::tellThrows(const game::GameGUIController& gui) {
  for (std::size_t s = 0; s < gui.playerObjects.size() && s < rolling_.size(); ++s) {
    const engine::GameObject* dieObject = gui.playerObjects[s]->dice;
    const auto* die = dieObject ? dieObject->getComponent<rules::GameDiceController>() : nullptr;
    const bool rolling = die && shown(die->diceAnim);
    // Only the change from hidden to shown counts as a throw, so an animation seen at ten looks in
    // a row is told once.
    if (rolling && !rolling_[s]) {
      // The turn may stay with the same seat for another throw, so an earlier throw that moved
      // nothing is closed here as well.
      tellThrowWithoutMove();
      line(seatName(static_cast<int>(s)) + " throws " + std::to_string(die->steps));
      throwWithoutMove_ = static_cast<int>(s);
    }
    rolling_[s] = rolling;
  }
}

// The rows as the results window shows them, then what the local player's
// place paid.
void MatchCourse::tellResults(const game::GameGUIController& gui) {
  resultsTold_ = true;
  line("results window:");
  engine::GameObject* holder = gui.GameFinishWindow;
  const auto* window = holder ? holder->getComponent<game::GameFinishWindowController>() : nullptr;
  for (std::size_t r = 0; window && r < window->AvatarsMain.size(); ++r) {
    // Hidden rows are skipped but r still counts them, so the place printed is the row's own
    // position in the window.
    if (!shown(window->AvatarsMain[r])) continue;
    std::string row =
        "  " + (shown(window->placeIndicators[r]) ? "place " + std::to_string(r + 1) : "still playing");
    row += ": " + shownText(window->Names[r]);
    // There may be fewer prize objects than rows; the rows beyond them get no prize text.
    if (r < window->PrizeMainObjects.size() && shown(window->PrizeMainObjects[r]))
      row += ", prize " + shownText(window->prizeText[r]);
    line(row);
  }
  // Stays 0 when the local player is not among the finished; the payout line then says "none" with
  // prize 0.
  int place = 0;
  for (std::size_t i = 0; i < gui.playersFinished.size(); ++i)
    if (gui.playersFinished[i]->id == gui.myId) place = static_cast<int>(i) + 1;
  // Only the first two places have a prize: place 3 gives 0, just as no place does.
  const int prize = place == 1 ? gui.firstPlacePrize : place == 2 ? gui.secondPlacePrize : 0;
  const auto& gm = device_.singleton<match::GameManager>();
  line("payout: place " + (place > 0 ? std::to_string(place) : std::string("none")) + ", entry fee " +
       std::to_string(gm.payoutCoins) + ", prize " + std::to_string(prize) + ", coins now " +
       std::to_string(gm.myPlayerData.GetCoins()));
}

}  // namespace app
