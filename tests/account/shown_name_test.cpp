/*
 * Runs shownName over a table of names and compares the results byte for byte. Length counts in
 * characters, not bytes, and control characters and broken UTF-8 sequences are dropped.
 */
#include "account/shown_name.h"

#include <gtest/gtest.h>

namespace account {
namespace {

// Dots appear only from the fourteenth character on: "FourteenChars!" has 14 and becomes its first
// twelve plus three dots.
TEST(ShownName, ThirteenCharactersStayWholeLongerOnesKeepTwelve) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"", ""},
      {"Bob", "Bob"},
      {"ThirteenChars", "ThirteenChars"},
      {"FourteenChars!", "FourteenChar..."},
      {"TwentyCharactersLong", "TwentyCharac..."},
      // Thirteen two-byte characters are 26 bytes and still whole.
      {"\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4",
       "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4"},
      // A four-byte character at the cut stays whole.
      {"abcdefghijk\xf0\x9f\x98\x80xyz", "abcdefghijk\xf0\x9f\x98\x80..."},
      {"a\nb\rc\x7f" "d", "abcd"},
      {"C1\xc2\x85" "char", "C1char"},
      {"bad\xff\xc3" "tail", "badtail"},
      {"cut\xe2\x82", "cut"},
  };
  // In the emoji case the four-byte character is the twelfth, so it is the last one kept before
  // the dots.
  for (const auto& c : cases) EXPECT_EQ(shownName(c.name), c.shown) << c.name;
}

}  // namespace
}  // namespace account
