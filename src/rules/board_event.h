#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "match/game_enums.h"
#include "services/room_types.h"

namespace engine {
class Device;
}

namespace rules {

// Reads the first `count` fields of a ";"-separated text as plain decimal
// integers; nullopt when there are fewer fields or one of them is not an
// integer. Later fields are not looked at.
std::optional<std::vector<int>> readIntegerFields(std::string_view text, std::size_t count);

// Raises a board event with a text content, reliably, to the other players
// of the room; logged and dropped while the device has no room service.
void raiseBoardEvent(engine::Device& device, match::EnumGame code, const std::string& text);

}  // namespace rules
