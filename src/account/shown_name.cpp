/*
 * Makes the short form of a name for a list row. It splits the text into UTF-8 characters, leaves
 * out what cannot be shown and shortens the rest; it has no failure result, so a name with nothing
 * left comes back as an empty string.
 */
#include "account/shown_name.h"

#include <cstddef>
#include <vector>

namespace account {
namespace {

// A name of 13 characters stays whole, while one of 14 becomes 12 characters and three dots.
constexpr std::size_t kLongestWhole = 13;
constexpr std::size_t kKeptWhenCut = 12;

// The length of the UTF-8 sequence starting at `at`, 0 when the bytes there are no character.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  if (lead < 0x80) length = 1;
  else if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

bool isControl(std::string_view character) {
  const auto first = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) return first < 0x20 || first == 0x7F;
  // U+0080..U+009F are encoded C2 80..C2 9F.
  return character.size() == 2 && first == 0xC2 && static_cast<unsigned char>(character[1]) <= 0x9F;
}

}  // namespace

std::string shownName(std::string_view name) {
  std::vector<std::string_view> characters;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = sequenceLength(name, at);
    if (length == 0) {
      // Skips one byte only, so the bytes after a broken lead are tried again: C3 41 loses the C3
      // but keeps the "A".
      ++at;
      continue;
    }
    const std::string_view character = name.substr(at, length);
    if (!isControl(character)) characters.push_back(character);
    at += length;
  }
  // Counted after the dropping, so removed bytes do not use up the limit.
  const bool cut = characters.size() > kLongestWhole;
  const std::size_t kept = cut ? kKeptWhenCut : characters.size();
  std::string shown;
  for (std::size_t i = 0; i < kept; ++i) shown += characters[i];
  if (cut) shown += "...";
  return shown;
}

}  // namespace account
