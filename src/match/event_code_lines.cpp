#include "match/event_code_lines.h"

namespace match {

EventCodeLines::EventCodeLines(std::string_view prefix) {
  for (std::size_t code = 0; code < lines_.size(); ++code)
    lines_[code] = std::string(prefix) + std::to_string(code);
}

}  // namespace match
