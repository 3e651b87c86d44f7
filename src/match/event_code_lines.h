#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace match {

// A handler's log line for each event code, "<prefix><code><suffix>", formed
// once: every match event reaches each of the room's handlers, and each logs
// it. A handler that logs more than the code appends the rest to the suffix.
class EventCodeLines {
 public:
  explicit EventCodeLines(std::string_view prefix, std::string_view suffix = {});
  std::string_view operator[](std::uint8_t code) const { return lines_[code]; }

 private:
  std::array<std::string, 256> lines_;
};

}  // namespace match
