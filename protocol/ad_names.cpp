/*
 * Text is accepted or refused by its shape alone, with nothing looked up or kept between calls.
 * Each check limits both length and characters, and refuses empty text. A store link is judged by
 * the package-name check on what follows its prefix, so an id meets the same rule alone or inside
 * a link.
 */
#include "protocol/ad_names.h"

#include <algorithm>
#include <cctype>

namespace protocol {
namespace {

constexpr std::string_view kMarket = "market://details?id=";

// The cast is needed because passing a negative char to isalnum is undefined behaviour.
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

}  // namespace

bool isPackageName(std::string_view id) {
  if (id.empty() || id.size() > 150) return false;
  int segments = 0;
  std::size_t start = 0;
  // With <=, a trailing dot still yields a last, empty segment: "com." comes back with start 4,
  // equal to its size, and is refused, while "com.foo" leaves at start 8 with two segments.
  while (start <= id.size()) {
    const std::size_t dot = std::min(id.find('.', start), id.size());
    const std::string_view segment = id.substr(start, dot - start);
    if (segment.empty() || !std::isalpha(static_cast<unsigned char>(segment.front())) ||
        !std::all_of(segment.begin(), segment.end(), isWordChar))
      return false;
    ++segments;
    start = dot + 1;
  }
  return segments >= 2;
}

bool isAdPictureName(std::string_view name) {
  if (!name.ends_with(".png") && !name.ends_with(".jpg")) return false;
  const std::string_view stem = name.substr(0, name.size() - 4);
  return !stem.empty() && stem.size() <= 64 && std::all_of(stem.begin(), stem.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
  });
}

bool isSafeAdLink(std::string_view link) {
  if (link.starts_with(kMarket)) return isPackageName(link.substr(kMarket.size()));
  const bool printable = std::all_of(link.begin(), link.end(), [](char c) {
    return std::isgraph(static_cast<unsigned char>(c)) != 0 && c != '"' && c != '\\';
  });
  if (!printable || !link.starts_with("https://") || link.size() > 2000) return false;
  const std::string_view rest = link.substr(8);
  return !rest.empty() && rest.find_first_of("/?#") != 0;
}

bool isAdUnit(std::string_view unit) {
  return !unit.empty() && unit.size() <= 128 && std::all_of(unit.begin(), unit.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
                  std::string_view("._:~/-").find(c) != std::string_view::npos;
         });
}

}  // namespace protocol
