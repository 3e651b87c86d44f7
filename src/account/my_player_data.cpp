#include "account/my_player_data.h"

#include <charconv>

namespace account {

std::optional<std::string> MyPlayerData::value(std::string_view key) const {
  if (!data) return std::nullopt;
  const auto it = data->find(key);
  if (it == data->end()) return std::nullopt;
  return it->second;
}

// Values are other devices' writes, so a damaged number reads as 0 rather
// than failing the screen that shows it.
int MyPlayerData::intValue(std::string_view key) const {
  const auto raw = value(key);
  if (!raw) return 0;
  int result = 0;
  const auto [end, ec] = std::from_chars(raw->data(), raw->data() + raw->size(), result);
  if (ec != std::errc{} || end != raw->data() + raw->size()) return 0;
  return result;
}

std::string MyPlayerData::text(std::string_view key, std::string_view absent) const {
  const auto raw = value(key);
  return raw ? *raw : std::string(absent);
}

std::string MyPlayerData::ownedItemEntry(int index) { return ";'" + std::to_string(index) + "'"; }

// The semicolon plays no part: "'1'" is found in ";'1';'10'" and "'0'" is not.
bool MyPlayerData::ownsItem(std::string_view list, int index) {
  const std::string quoted = ownedItemEntry(index).substr(1);
  return list.find(quoted) != std::string_view::npos;
}

}  // namespace account
