/*
 * Writes the tag that heads a relayed text and parses it back, stopping at the semicolon so that
 * any padding after it is ignored.
 */
#include "bench/server/event_tag.h"

#include <charconv>

namespace bench {

std::string EventTag::text() const {
  std::string out(1, kind);
  out.append(std::to_string(seat)).append(1, '.').append(std::to_string(seq)).append(1, ';');
  return out;
}

std::optional<EventTag> EventTag::read(std::string_view text) {
  // The shortest tag, such as "T2.1;", has five characters, so the fixed positions tested here
  // exist.
  if (text.size() < 5 || text[0] < 'A' || text[0] > 'Z' || text[1] < '0' || text[1] > '9' || text[2] != '.') {
    return std::nullopt;
  }
  EventTag tag;
  tag.kind = text[0];
  tag.seat = text[1] - '0';
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data() + 3, end, tag.seq);
  if (ec != std::errc() || p == end || *p != ';') return std::nullopt;
  return tag;
}

std::string padTo(std::string text, std::size_t size) {
  if (text.size() < size) text.append(size - text.size(), '-');
  return text;
}

}  // namespace bench
