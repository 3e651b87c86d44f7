/*
 * Writes and reads the bot script, a text with die values before a semicolon and waiting times
 * after it, both separated by commas. generateBotMoves draws a new script, and extractBotMoves
 * parses one into the bot lists of GameManager.
 */
#include "lobby/play_fab_manager.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "engine/device.h"
#include "engine/log.h"
#include "engine/random.h"
#include "match/game_manager.h"

namespace lobby {
namespace {

// Waiting times travel with three decimals and "." as the decimal point
// ("," separates the entries), independent of any locale.
constexpr int kDelayDecimals = 3;

// Writes 1.5 as "1.500"; a number too long for the buffer becomes "0", so the list stays readable.
std::string delayText(double seconds) {
  std::array<char, 32> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds,
                                       std::chars_format::fixed, kDelayDecimals);
  return ec == std::errc{} ? std::string(buffer.data(), end) : std::string("0");
}

// One bad piece rejects the whole list: "4,,6", "4," and an empty text all yield nullopt, as does
// "1.5" when T is int.
template <class T>
std::optional<std::vector<T>> readList(std::string_view text) {
  std::vector<T> values;
  std::size_t start = 0;
  while (true) {
    // Without a further comma find returns npos, the largest size, and min turns it into the end
    // of the text.
    const std::size_t end = std::min(text.find(',', start), text.size());
    const std::string_view piece = text.substr(start, end - start);
    T value{};
    const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (piece.empty() || ec != std::errc{} || ptr != piece.data() + piece.size()) return std::nullopt;
    values.push_back(value);
    if (end == text.size()) return values;
    start = end + 1;
  }
}

}  // namespace

std::string PlayFabManager::generateBotMoves() {
  engine::Random& random = device().random();
  std::string script;
  for (int i = 0; i < kBotScriptEntries; ++i) {
    if (i > 0) script += ",";
    script += std::to_string(random.range(1, 6));
  }
  script += ";";
  const double playerTime = device().singleton<match::GameManager>().playerTime;
  const double lower = std::max(playerTime / 10, 1.5);
  const double upper = playerTime * 0.125;
  // Rounding to the written decimals must not leave the range.
  const double scale = std::pow(10.0, kDelayDecimals);
  // With playerTime 20.005 the range 2.0005 to 2.500625 narrows to 2.001 to 2.500, so a draw of
  // 2.5006, rounded to 2.501, is written as 2.500.
  const double lowest = std::ceil(lower * scale) / scale;
  const double highest = std::floor(upper * scale) / scale;
  for (int i = 0; i < kBotScriptEntries; ++i) {
    if (i > 0) script += ",";
    const double drawn = std::round(random.range(lower, upper) * scale) / scale;
    // Below a playerTime of 12 the lower bound exceeds the upper, 1.5 against 1.25 at 10;
    // std::clamp requires ordered bounds, hence min and max.
    script += delayText(std::clamp(drawn, std::min(lowest, highest), std::max(lowest, highest)));
  }
  return script;
}

std::optional<std::string> PlayFabManager::extractBotMoves(std::string_view data) {
  auto& gm = device().singleton<match::GameManager>();
  gm.botDiceValues.clear();
  gm.botDelays.clear();
  const std::size_t separator = data.find(';');
  std::optional<std::string> error;
  if (separator == std::string_view::npos) {
    error = "no \";\" between die values and delays";
  } else {
    // Both halves are parsed before either is stored, so valid die values are not kept beside
    // unreadable delays. A second semicolon lands in the delays and makes them fail.
    auto values = readList<int>(data.substr(0, separator));
    auto delays = readList<double>(data.substr(separator + 1));
    if (!values) {
      error = "a die value is not an integer";
    } else if (!delays) {
      error = "a delay is not a number";
    } else {
      gm.botDiceValues = std::move(*values);
      gm.botDelays = std::move(*delays);
    }
  }
  if (error) device().log().error("Bot script not read: " + *error);
  return error;
}

}  // namespace lobby
