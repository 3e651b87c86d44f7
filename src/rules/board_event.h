#pragma once

#include <span>
#include <string>
#include <string_view>

#include "match/game_enums.h"
#include "services/room_types.h"

namespace engine {
class Device;
}
namespace services {
class RoomService;
}

namespace rules {

// Reads the first out.size() fields of a ";"-separated text as plain
// decimal integers into `out`; false when there are fewer fields or one of
// them is not an integer. Later fields are not looked at.
bool readIntegerFields(std::string_view text, std::span<int> out);

// Raises a board event with a text content, reliably, through the device's
// room service to the other players of the room; logged on the device and
// dropped while it has no room service.
void raiseBoardEvent(engine::Device& device, services::RoomService* rooms, match::EnumGame code,
                     const std::string& text);

}  // namespace rules
