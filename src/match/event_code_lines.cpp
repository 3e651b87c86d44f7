/*
 * Forms all 256 lines up front, so that a lookup by any byte-sized code allocates nothing.
 */
#include "match/event_code_lines.h"

namespace match {

EventCodeLines::EventCodeLines(std::string_view prefix, std::string_view suffix) {
  for (std::size_t code = 0; code < lines_.size(); ++code)
    lines_[code] = std::string(prefix) + std::to_string(code) + std::string(suffix);
}

}  // namespace match
