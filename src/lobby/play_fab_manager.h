#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/component.h"

namespace lobby {

// The long-lived manager of rooms, bots and the game start. For now it holds
// the bot script: the die values and waiting times that every device of a
// room replays for the bot seats.
class PlayFabManager : public engine::Component {
 public:
  static constexpr int kBotScriptEntries = 100;

  // Bot script
  // A new script: 100 die values 1..6, ";", 100 waiting times between
  // max(playerTime / 10, 1.5) and playerTime × 0.125 seconds.
  std::string generateBotMoves();
  // Replaces GameManager's bot lists with the script's content. A text that
  // is not a script leaves both lists empty; the reason is logged and
  // returned.
  std::optional<std::string> extractBotMoves(std::string_view data);
};

}  // namespace lobby
