#pragma once

// Steps of a scripted match for scenario tests: who sits where, a die that
// shows a chosen value, and players who throw what the test tells them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/ludo_sim_match.h"
#include "engine/button.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/random.h"
#include "game/game_gui_controller.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "rules/board.h"
#include "rules/game_dice_controller.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_pawn_controller.h"

namespace match_steps {

using app::SimMatch;

// A table for scenarios: the test drives the players.
inline SimMatch::Options table(int seats, int humans, std::uint64_t seed = 21) {
  SimMatch::Options o;
  o.seed = seed;
  o.seats = seats;
  o.humans = humans;
  o.type = seats == 2 ? match::MyGameType::TwoPlayer : match::MyGameType::FourPlayer;
  o.scriptedPlayers = false;
  o.maxLatency = 0.1;
  return o;
}

// The phone whose player sits in seat `seat`, -1 for a bot's seat.
inline int humanAt(SimMatch& m, int seat) {
  const std::string& id = m.gameManager(0).playerObjects[seat]->id;
  for (int h = 0; h < static_cast<int>(m.seats().size()); ++h)
    if (m.seats()[h].id == id) return h;
  return -1;
}

inline int seatOf(SimMatch& m, int human) { return m.gameManager(human).myPlayerIndex; }

inline rules::GameDiceController* ownDie(SimMatch& m, int human) {
  const match::GameManager& gm = m.gameManager(human);
  engine::GameObject* die = gm.playerObjects[gm.myPlayerIndex]->dice;
  return die ? die->getComponent<rules::GameDiceController>() : nullptr;
}

inline bool dieOffered(SimMatch& m, int human) {
  if (m.seats()[human].left || m.controller(human).FinishWindowActive) return false;
  const rules::GameDiceController* die = ownDie(m, human);
  return die && die->button && die->button->interactable && die->gameObject().activeInHierarchy();
}

// Taps the player's die so that it shows `value`: the phone's seeded random
// source restarts at the first seed whose next throw is that value.
inline void throwDie(SimMatch& m, int human, int value) {
  engine::Device& d = m.device(human);
  for (std::uint64_t seed = 1;; ++seed) {
    engine::Random probe(seed);
    if (probe.range(1, 6) != value) continue;
    d.random().reseed(seed);
    break;
  }
  engine::DeviceScope scope(d);
  ownDie(m, human)->button->click();
}

// Every player throws the value `die` gives for its phone whenever its die
// is offered, and taps its first highlighted pawn when it has a choice,
// until `done` holds; false if it did not within `seconds`.
inline bool playUntil(SimMatch& m, const std::function<bool()>& done, const std::function<int(int)>& die,
                      double seconds = 600) {
  const double end = m.world().now() + seconds;
  while (!done()) {
    if (m.world().now() >= end || !m.divergence().empty()) return false;
    for (int h = 0; h < static_cast<int>(m.seats().size()); ++h) {
      if (!dieOffered(m, h)) {
        if (m.seats()[h].left || m.controller(h).FinishWindowActive) continue;
        engine::DeviceScope scope(m.device(h));
        for (engine::GameObject* pawn : m.gameManager(h).playerObjects[seatOf(m, h)]->pawns) {
          auto* button = pawn->getComponent<engine::Button>();
          if (button && button->interactable && pawn->activeInHierarchy()) {
            button->click();
            break;
          }
        }
        continue;
      }
      throwDie(m, h, die(h));
    }
    m.run(0.05);
  }
  return true;
}

// The ids of phone `human`'s finishing order.
inline std::vector<std::string> placesOn(SimMatch& m, int human) {
  std::vector<std::string> ids;
  for (const auto& seat : m.controller(human).playersFinished) ids.push_back(seat->id);
  return ids;
}

// A seat whose pawns are home but one, `steps` short of the finish; the
// other seats' pawns stay in their yards unless placed.
inline void almostHome(rules::Board& board, int seat, int steps) {
  const int finish = board.finishEntry(seat);
  for (int p = 0; p < rules::kPawnsPerSeat; ++p) board.place({seat, p}, p == 0 ? finish - steps : finish);
}

// Every bot throws `value` every time, after `delay` seconds, on every phone.
inline void botsThrow(SimMatch& m, int value, double delay = 1.0) {
  for (int h = 0; h < static_cast<int>(m.seats().size()); ++h) {
    match::GameManager& gm = m.gameManager(h);
    gm.botDelays.assign(8, delay);
    gm.botDiceValues.assign(8, value);
  }
}

}  // namespace match_steps
