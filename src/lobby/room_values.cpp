/*
 * Converts loosely typed room properties to optional values, so an absent key or an unexpected
 * type gives nothing instead of throwing; roomMode builds on roomInt and adds a range check.
 */
#include "lobby/room_values.h"

#include <charconv>

namespace lobby {

std::optional<std::int64_t> roomInt(const services::Properties& props, std::string_view key) {
  const auto it = props.find(std::string(key));
  if (it == props.end()) return std::nullopt;
  if (const auto* number = std::get_if<std::int64_t>(&it->second)) return *number;
  const auto* text = std::get_if<std::string>(&it->second);
  if (text == nullptr) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The whole text must be a number that fits: "12" gives 12, while "12a", an empty text or a
  // value beyond 64 bits gives nothing.
  if (text->empty() || ec != std::errc{} || end != text->data() + text->size()) return std::nullopt;
  return value;
}

std::optional<std::string> roomText(const services::Properties& props, std::string_view key) {
  const auto it = props.find(std::string(key));
  if (it == props.end()) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
  return std::nullopt;
}

std::optional<match::MyGameMode> roomMode(const services::Properties& props) {
  const auto value = roomInt(props, "rt");
  // The range is checked before the cast, so no unnamed mode reaches the callers.
  if (!value || *value < 0 || *value > static_cast<int>(match::MyGameMode::Quick)) return std::nullopt;
  return static_cast<match::MyGameMode>(*value);
}

}  // namespace lobby
