/*
 * Tests a name in a single walk over its UTF-8 code points and reports the first rule it breaks as
 * a text for the player. shownPlayerName uses the same test and swaps a failing name for "Player".
 */
#include "account/player_name_check.h"

#include <cstdint>

#include "protocol/limits.h"

namespace account {
namespace {

// Length of the UTF-8 sequence starting with `lead`, 0 when it starts none.
int codePointLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only start overlong forms of ASCII, so they count as no lead byte.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Walks the code points; false at the first broken sequence.
template <class Visit>
bool eachCodePoint(std::string_view text, Visit visit) {
  for (std::size_t i = 0; i < text.size();) {
    const int length = codePointLength(static_cast<unsigned char>(text[i]));
    if (length == 0 || i + length > text.size()) return false;
    // The mask keeps the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    std::uint32_t point = length == 1 ? static_cast<unsigned char>(text[i])
                                      : static_cast<unsigned char>(text[i]) & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = point << 6 | (next & 0x3F);
    }
    visit(point);
    i += length;
  }
  return true;
}

bool isControlPoint(std::uint32_t point) { return point < 0x20 || (point >= 0x7F && point < 0xA0); }
bool isBlankPoint(std::uint32_t point) {
  return point == ' ' || point == 0xA0 || point == 0x3000 || (point >= 0x2000 && point <= 0x200B);
}

}  // namespace

std::optional<std::string> playerNameProblem(std::string_view name) {
  // The limit counts bytes, not characters.
  if (name.size() > protocol::kMaxIdBytes) return "The name is too long";
  bool control = false;
  bool visible = false;
  const bool valid = eachCodePoint(name, [&](std::uint32_t point) {
    control = control || isControlPoint(point);
    visible = visible || (!isControlPoint(point) && !isBlankPoint(point));
  });
  // Tested before the two flags, because a broken sequence ends the walk and leaves them covering
  // only the part before it.
  if (!valid) return "The name has characters that cannot be shown";
  if (control) return "The name may not hold control characters";
  if (!visible) return "The name may not be empty";
  return std::nullopt;
}

std::string shownPlayerName(std::string_view name) {
  return playerNameProblem(name) ? "Player" : std::string(name);
}

}  // namespace account
