#include "account/email_address_check.h"

#include <cstddef>

#include <boost/regex.hpp>

namespace account {
namespace {

// The form's pattern uses conditional groups whose condition is a literal
// character, "(?(\")" and "(?(\[)", which Boost.Regex only accepts as an
// explicit look-ahead; the anchors and the dot are written so that they mean
// what the original engine gives them: "^" the start of the text, "$" its end
// or just before a final newline, "." any character but a newline. Boost.Regex
// keeps the look-behinds as they are. Word characters and digits are ASCII.
constexpr const char* kPattern =
    R"re(\A(?(?=")("[^\n]+?(?<!\\)"@)|(([0-9a-z]((\.(?!\.))|[-!#\$%&'\*\+/=\?\^`\{\}\|~\w])*)(?<=[0-9a-z])@))(?(?=\[)(\[(\d{1,3}\.){3}\d{1,3}\])|(([0-9a-z][-\w]*[0-9a-z]*\.)+[a-z0-9][\-a-z0-9]{0,22}[a-z0-9]))(?=\n?\z))re";

constexpr std::size_t kMinPasswordCharacters = 6;
constexpr std::size_t kMinNicknameCharacters = 1;

// Characters as the player typed them: UTF-8 continuation bytes do not count.
std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace

bool isValidEmailAddress(std::string_view email) {
  static const boost::regex pattern(kPattern, boost::regex::perl);
  return boost::regex_search(email.begin(), email.end(), pattern);
}

bool isValidRegistration(std::string_view email, std::string_view password, std::string_view nickname) {
  return isValidEmailAddress(email) && characterCount(password) >= kMinPasswordCharacters &&
         characterCount(nickname) >= kMinNicknameCharacters;
}

}  // namespace account
