#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace chat {

// A private-room invitation as a private chat message: the marker, the inviter's shown name, the
// entry fee and the eight-digit room code, joined by ";".
inline constexpr std::string_view kInviteMarker = "INVITE_TO_PLAY_PRIVATE";

struct Invitation {
  std::string name;
  int fee = 0;
  std::string code;
};

// The message text of an invitation; `feeAndCode` is the decimal fee, ";" and the room code.
std::string invitationText(std::string_view name, std::string_view feeAndCode);
// Reads an invitation. Code and fee are the last two fields, so a name holding ";" shifts
// nothing; the name is the rest. None for a text without the marker in front, a fee that is no
// decimal number, or a code that is not eight digits.
std::optional<Invitation> parseInvitation(std::string_view text);

}  // namespace chat
