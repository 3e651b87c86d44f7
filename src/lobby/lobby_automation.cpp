/*
 * Registers a command that advances device time in small steps and watches GameManager until the
 * match scene is requested or the limit runs out. Each step compares the three seats with what was
 * last printed and writes only the changes.
 */
#include "lobby/lobby_automation.h"

#include <array>
#include <charconv>
#include <ostream>
#include <string>

#include "engine/automation.h"
#include "engine/device.h"
#include "match/game_manager.h"

namespace lobby {
namespace {

constexpr double kStepSeconds = 0.05;

// An id containing "_BOT" marks a bot; while a name is still empty, the id stands in for it.
std::string seatLine(const match::GameManager& gm, std::size_t i) {
  const auto& id = gm.opponentsIDs[i];
  if (!id) return "seat " + std::to_string(i) + ": free";
  const bool bot = id->find("_BOT") != std::string::npos;
  const std::string& name = gm.opponentsNames[i].empty() ? *id : gm.opponentsNames[i];
  return "seat " + std::to_string(i) + ": " + name + (bot ? " bot" : " player");
}

}  // namespace

void registerLobbyCommands(engine::Automation& automation, engine::Device& device) {
  automation.addCommand("await-match", [&device](std::string_view rest, std::ostream& out, std::string& error) {
    double limit = 0;
    // The whole argument must be a number: "2.5" passes, while "10s" fails because parsing stops
    // before its end.
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), limit);
    if (ec != std::errc{} || end != rest.data() + rest.size() || limit <= 0) {
      error = "await-match needs a number of seconds";
      return false;
    }
    auto& gm = device.singleton<match::GameManager>();
    std::array<std::string, 3> printed;
    const double start = device.time();
    while (true) {
      for (std::size_t i = 0; i < printed.size(); ++i) {
        // A seat is told once it is shown: with its name, or freed again.
        std::string line = seatLine(gm, i);
        const bool named = !gm.opponentsIDs[i] || !gm.opponentsNames[i].empty();
        // A seat that was free from the beginning stays silent; "free" is printed only after an
        // occupant was.
        if (named && line != printed[i] && !(printed[i].empty() && !gm.opponentsIDs[i])) {
          out << line << "\n";
          printed[i] = std::move(line);
        }
      }
      if (gm.gameSceneStarted) {
        out << "GameScene requested with " << gm.currentPlayersCount << " of " << gm.requiredPlayers << " seats\n";
        return true;
      }
      // Tested after the start check, so a match that starts during the last step still counts as
      // a success.
      if (device.time() - start >= limit) {
        error = "no match started within " + std::string(rest) + " s";
        return false;
      }
      device.runFor(kStepSeconds);
    }
  });
}

}  // namespace lobby
