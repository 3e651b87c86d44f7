#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bench {

// The head of every text the driver relays: which stream it belongs to and its place in it, e.g.
// "T2.41;" is the 41st turn event of seat 2. Receivers check each stream for gaps, repeats and
// reordering.
struct EventTag {
  char kind = 0;          // a letter naming the stream: 'T' turn, 'Q' quick chat, 'P' presence, ...
  int seat = 0;           // the sender's seat, 0..9
  std::uint32_t seq = 0;  // 1, 2, 3, ... per stream

  // "<kind><seat>.<seq>;"
  std::string text() const;
  // The tag at the start of text; nothing when it has none.
  static std::optional<EventTag> read(std::string_view text);
};

// text padded with filler to exactly size bytes (or left as it is when already longer).
std::string padTo(std::string text, std::size_t size);

}  // namespace bench
