#include "rules/board_event.h"

#include <charconv>

#include "engine/device.h"
#include "engine/log.h"
#include "services/room_service.h"

namespace rules {

// One pass: a field is read where it starts and must end where its number
// does, at a ";" or at the end of the text.
bool readIntegerFields(std::string_view text, std::span<int> out) {
  const char* const end = text.data() + text.size();
  std::size_t start = 0;
  for (int& value : out) {
    if (start > text.size()) return false;
    const auto [ptr, ec] = std::from_chars(text.data() + start, end, value);
    if (ec != std::errc{} || (ptr != end && *ptr != ';')) return false;
    start = static_cast<std::size_t>(ptr - text.data()) + 1;
  }
  return true;
}

void raiseBoardEvent(engine::Device& device, services::RoomService* rooms, match::EnumGame code,
                     const std::string& text) {
  if (!rooms) {
    device.log().error("Board event " + std::to_string(static_cast<int>(code)) +
                       " not sent: no room service");
    return;
  }
  rooms->raiseEvent(static_cast<std::uint8_t>(code), services::EventContent{text}, {},
                    [&device, code](const services::ServiceError& error) {
                      device.log().error("Board event " + std::to_string(static_cast<int>(code)) +
                                         " not sent: " + error.message);
                    });
}

}  // namespace rules
