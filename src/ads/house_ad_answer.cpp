/*
 * Turns the server's text into a HouseAdAnswer or an error, checking size, begin marker, end
 * marker, store id and numbers in that order. Each failed check returns at once, so later steps
 * can rely on the earlier ones and no partly filled answer leaves parse.
 */
#include "ads/house_ad_answer.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "protocol/ad_names.h"

namespace ads {
namespace {

constexpr std::string_view kBegin = "API_DATA_BEGIN|";
constexpr std::string_view kEnd = "|API_DATA_END";

// Keeps empty parts: "5--7" split by '-' gives "5", "" and "7", and an empty text gives one empty
// part. The parts are views into the text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char by) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(by, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

bool positiveDecimal(std::string_view text, int& value) {
  // Nine digits reach at most 999999999, which fits a 32-bit int, so the conversion cannot
  // overflow. A sign or blank fails the digit test; "000" passes it but is refused as zero.
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      }))
    return false;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value > 0;
}

}  // namespace

std::optional<HouseAdAnswer> HouseAdAnswer::parse(std::string_view text, std::string& error) {
  if (text.size() > kMaxBytes) {
    error = "house-ad answer larger than " + std::to_string(kMaxBytes) + " bytes";
    return std::nullopt;
  }
  if (!text.starts_with(kBegin)) {
    error = "house-ad answer does not start with the begin marker";
    return std::nullopt;
  }
  std::string_view rest = text.substr(kBegin.size());
  if (rest.ends_with("\r\n")) {
    rest.remove_suffix(2);
  } else if (rest.ends_with('\n')) {
    rest.remove_suffix(1);
  }
  if (!rest.ends_with(kEnd)) {
    error = "house-ad answer does not end with the end marker and a line end";
    return std::nullopt;
  }
  const std::string_view payload = rest.substr(0, rest.size() - kEnd.size());
  const auto fields = split(payload, ';');
  if (fields.size() < 2) {
    error = "house-ad answer has no request numbers";
    return std::nullopt;
  }
  if (!protocol::isPackageName(fields[0])) {
    error = "house-ad answer's store id is no package name";
    return std::nullopt;
  }
  HouseAdAnswer answer;
  answer.storeAppID = std::string(fields[0]);
  const auto numbers = split(fields[1], '-');
  if (numbers.size() > kMaxNumbers) {
    error = "house-ad answer lists more than " + std::to_string(kMaxNumbers) + " request numbers";
    return std::nullopt;
  }
  for (std::string_view number : numbers) {
    int value = 0;
    if (!positiveDecimal(number, value)) {
      error = "house-ad answer's request number \"" + std::string(number.substr(0, 16)) + "\" is no positive decimal";
      return std::nullopt;
    }
    // Keeps the digits as sent, so "007" stays "007" here while adsShowed gets 7; both lists share
    // length and order.
    answer.frames.emplace_back(number);
    answer.adsShowed.push_back(value);
  }
  return answer;
}

}  // namespace ads
