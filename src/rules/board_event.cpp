#include "rules/board_event.h"

#include <algorithm>
#include <charconv>

#include "engine/device.h"
#include "engine/log.h"
#include "services/room_service.h"

namespace rules {

bool readIntegerFields(std::string_view text, std::span<int> out) {
  std::size_t start = 0;
  for (int& value : out) {
    if (start > text.size()) return false;
    const std::size_t end = std::min(text.find(';', start), text.size());
    const std::string_view field = text.substr(start, end - start);
    const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || ec != std::errc{} || ptr != field.data() + field.size()) return false;
    start = end + 1;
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
