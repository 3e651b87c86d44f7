/*
 * Packs a private-room invitation into one chat line and reads it back. The writer joins its parts
 * unchecked; the reader peels fields off from the right and builds an Invitation only after the
 * field checks, so a caller gets a complete one or none.
 */
#include "chat/invitation_message.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace chat {
namespace {

constexpr std::size_t kCodeLength = 8;

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

std::string invitationText(std::string_view name, std::string_view feeAndCode) {
  return std::string(kInviteMarker) + ";" + std::string(name) + ";" + std::string(feeAndCode);
}

std::optional<Invitation> parseInvitation(std::string_view text) {
  const std::string prefix = std::string(kInviteMarker) + ";";
  if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view rest = text.substr(prefix.size());
  // With "A;B;50;12345678" after the marker, this search cuts off 12345678, the next one cuts off
  // 50, and "A;B" is left as the name.
  const auto codeAt = rest.rfind(';');
  if (codeAt == std::string_view::npos) return std::nullopt;
  const std::string_view code = rest.substr(codeAt + 1);
  rest = rest.substr(0, codeAt);
  const auto feeAt = rest.rfind(';');
  if (feeAt == std::string_view::npos) return std::nullopt;
  const std::string_view fee = rest.substr(feeAt + 1);
  if (code.size() != kCodeLength || !allDigits(code) || !allDigits(fee)) return std::nullopt;
  Invitation invitation;
  // Digits alone do not bound the fee: 99999999999 passes allDigits but overflows an int, so
  // from_chars reports an error.
  const auto [end, ec] = std::from_chars(fee.data(), fee.data() + fee.size(), invitation.fee);
  if (ec != std::errc{} || end != fee.data() + fee.size()) return std::nullopt;
  invitation.name = std::string(rest.substr(0, feeAt));
  invitation.code = std::string(code);
  return invitation;
}

}  // namespace chat
