/*
 * Turns the text of an ad server's answer into a CreativeAnswer, or into nothing plus an error
 * message. The checks run in order: size, JSON shape, picture name, link, then viewing time for
 * rewarded ads. The first failure ends the reading, and error is left untouched on success.
 */
#include "services/ad_creative.h"

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <cctype>

namespace services {
namespace json = boost::json;

std::optional<CreativeAnswer> parseCreativeAnswer(std::string_view text, bool rewarded, std::string& error) {
  // Tested before parsing, so an oversized text costs no parse.
  if (text.size() > protocol::kMaxCreativeAnswerBytes) {
    error = "creative answer larger than " + std::to_string(protocol::kMaxCreativeAnswerBytes) + " bytes";
    return std::nullopt;
  }
  boost::system::error_code ec;
  const json::value value = json::parse(text, ec);
  if (ec || !value.is_object()) {
    error = "creative answer is not a JSON object";
    return std::nullopt;
  }
  const json::object& o = value.as_object();
  const json::value* picture = o.if_contains("picture");
  const json::value* link = o.if_contains("link");
  if (!picture || !picture->is_string() || !protocol::isAdPictureName(picture->as_string())) {
    error = "creative answer has no valid \"picture\" file name";
    return std::nullopt;
  }
  if (!link || !link->is_string() || !protocol::isSafeAdLink(link->as_string())) {
    error = "creative answer has no safe \"link\" (https or a store page)";
    return std::nullopt;
  }
  CreativeAnswer answer{std::string(picture->as_string()), std::string(link->as_string()), 0};
  if (rewarded) {
    const json::value* seconds = o.if_contains("viewSeconds");
    const bool number = seconds && (seconds->is_int64() || seconds->is_double());
    // A missing or non-numeric value becomes 0, which the range test below refuses; 0.5 fails it
    // too, while 1 and 1.5 pass its lower bound.
    answer.viewSeconds = number ? seconds->to_number<double>() : 0;
    if (!(answer.viewSeconds >= 1 && answer.viewSeconds <= protocol::kMaxAdViewSeconds)) {
      error = "rewarded creative has no \"viewSeconds\" from 1 to " + std::to_string(protocol::kMaxAdViewSeconds);
      return std::nullopt;
    }
  }
  return answer;
}

}  // namespace services
