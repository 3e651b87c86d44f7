/*
 * Parses the wheel's three settings from text. Each branch of read parses the whole value first
 * and assigns only when every part is valid, so a malformed value leaves the former setting in
 * place. A recognised key returns true even then, and the failure travels through `error` alone.
 */
#include "config/wheel_settings.h"

#include <charconv>
#include <sstream>

namespace config {
namespace {

// A whole non-negative decimal number, nothing around it but blanks.
std::optional<int> count(std::string text) {
  const auto first = text.find_first_not_of(' ');
  const auto last = text.find_last_not_of(' ');
  // Blank text has no first character to cut from, so it must leave before the substr.
  if (first == std::string::npos) return std::nullopt;
  text = text.substr(first, last - first + 1);
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end check refuses "12x". A
  // number too large for int sets ec, and "-5" parses but fails the sign test.
  if (ec != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

std::optional<std::vector<WheelSettings::Sector>> sectorsOf(const std::string& value) {
  std::vector<WheelSettings::Sector> sectors;
  std::istringstream in(value);
  std::string item;
  // "100:5, 250:10" yields "100:5" and " 250:10"; count drops the blank.
  while (std::getline(in, item, ',')) {
    const auto colon = item.find(':');
    if (colon == std::string::npos) return std::nullopt;
    auto prize = count(item.substr(0, colon));
    auto weight = count(item.substr(colon + 1));
    if (!prize || !weight) return std::nullopt;
    sectors.push_back({*prize, *weight});
  }
  if (sectors.empty()) return std::nullopt;
  return sectors;
}

}  // namespace

WheelSettings& WheelSettings::active() {
  static WheelSettings settings;
  return settings;
}

bool WheelSettings::read(const std::string& key, const std::string& value, std::string& error) {
  if (key == "WheelSectors") {
    auto parsed = sectorsOf(value);
    if (!parsed) error = "settings: WheelSectors must be prize:weight pairs of whole numbers, comma-separated";
    else sectors = *parsed;
    return true;
  }
  if (key == "WheelFreeSpinWait") {
    std::istringstream in(value);
    std::string h, m, s, rest;
    std::getline(in, h, ':');
    std::getline(in, m, ':');
    std::getline(in, s, ':');
    auto hours = count(h), minutes = count(m), seconds = count(s);
    // A fourth part, as in "1:2:3:4", makes the last getline succeed and so spoils the value.
    // Hours have no limit of 59.
    if (!hours || !minutes || !seconds || std::getline(in, rest) || *minutes > 59 || *seconds > 59) {
      error = "settings: WheelFreeSpinWait must be hours:minutes:seconds";
    } else {
      waitHours = *hours;
      waitMinutes = *minutes;
      waitSeconds = *seconds;
    }
    return true;
  }
  if (key == "WheelTurnCost") {
    auto cost = count(value);
    if (!cost) error = "settings: WheelTurnCost must be a whole number of coins";
    else TurnCost = *cost;
    return true;
  }
  return false;
}

}  // namespace config
