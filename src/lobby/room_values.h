#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "match/game_enums.h"
#include "services/room_types.h"

namespace lobby {

// Reading the custom properties of a room, which other players wrote.

// An integer property, stored as an integer or as its decimal text; nothing
// when absent or not a number.
std::optional<std::int64_t> roomInt(const services::Properties& props, std::string_view key);
// A text property; nothing when absent or not a text.
std::optional<std::string> roomText(const services::Properties& props, std::string_view key);

// The rules variant of "rt"; nothing unless it names one of the three.
std::optional<match::MyGameMode> roomMode(const services::Properties& props);

}  // namespace lobby
