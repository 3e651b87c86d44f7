#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace account {

// The rule every player name keeps, typed by the player or read from
// another player's record: not empty or blank, no control characters, valid
// UTF-8 and within the backend's display-name limit. The reason shown to the
// player when `name` breaks it, or nullopt when it keeps it.
std::optional<std::string> playerNameProblem(std::string_view name);

// Another player's name as shown: his own when it keeps the rule, else a
// neutral "Player".
std::string shownPlayerName(std::string_view name);

}  // namespace account
