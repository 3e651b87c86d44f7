// The registration form's check, case by case: the address pattern with its
// quoted and IP-literal forms and the cases its conditional groups decide,
// the password and nickname lengths.
#include <gtest/gtest.h>

#include "account/email_address_check.h"

namespace account {
namespace {

// One row of the table: the address, the verdict expected for it, and the reason printed when the
// two differ.
struct Address {
  const char* email;
  bool valid;
  const char* why;
};

// Many rows stand in pairs around a limit: the last label passes with 2 and with 24 characters and
// fails with 1 and with 25. An opening quote or bracket commits the address to that form, so a
// missing closing quote or a third and final octet is a refusal and not a second try as a plain
// address.
const Address kAddresses[] = {
    {"john.doe@example.com", true, "plain lower-case"},
    {"a@b.co", true, "shortest last label"},
    {"o'neil+tag@mail.example.org", true, "allowed specials"},
    {"a_b-c@sub.example.co", true, "word characters and hyphen"},
    {"x1@host.123", true, "digits-only last label"},
    {"x@host.abcdefghijklmnopqrstuvwx", true, "24-character last label"},
    {"x@host.abcdefghijklmnopqrstuvwxy", false, "25-character last label"},
    {"John@example.com", false, "upper-case first letter"},
    {"john@Example.com", false, "upper-case domain"},
    {"john..doe@example.com", false, "two dots in a row"},
    {".john@example.com", false, "leading dot"},
    {"john.@example.com", false, "local part ends with a dot"},
    {"john_@example.com", false, "local part ends with an underscore"},
    {"john@example", false, "no dot-terminated label"},
    {"john@example.c", false, "1-character last label"},
    {"john@-example.com", false, "label starts with a hyphen"},
    {"john@example.com-", false, "last label ends with a hyphen"},
    {"john doe@example.com", false, "blank in an unquoted local part"},
    {"\"john doe\"@example.com", true, "quoted local part"},
    {"\"John..Doe!\"@example.com", true, "anything goes inside the quotes"},
    {"\"a\"@b\"@example.com", true, "the lazy quote extends to the last quote before the at sign that works"},
    {"\"john\\\"@example.com", false, "closing quote escaped by a backslash"},
    {"\"john@example.com", false, "opening quote decides for the quoted form"},
    {"\"\"@example.com", false, "empty quoted local part"},
    {"\"a\nb\"@example.com", false, "newline inside the quotes"},
    {"user@[192.168.0.1]", true, "IPv4 literal"},
    {"user@[999.1.1.1]", true, "octets are only counted, not range-checked"},
    {"user@[1.2.3]", false, "the bracket decides for the literal: three octets"},
    {"user@[1234.1.1.1]", false, "four-digit octet"},
    {"user@[1.2.3.4].com", false, "nothing may follow the literal"},
    {"user@example.com\n", true, "one final newline is allowed before the end"},
    {"user@example.com\n\n", false, "two final newlines are not"},
    {"", false, "empty"},
    {"@example.com", false, "no local part"},
    {"user@", false, "no domain"},
};

TEST(EmailAddressCheck, PatternCases) {
  // EXPECT lets the remaining rows run after a mismatch, so one run shows every address that is
  // judged differently.
  for (const Address& a : kAddresses) EXPECT_EQ(isValidEmailAddress(a.email), a.valid) << a.email << ": " << a.why;
}

TEST(EmailAddressCheck, PasswordAndNicknameLengths) {
  // A password needs six characters and a nickname one. The password with the umlaut has five
  // characters, so it must be refused although a count of its bytes would let it through.
  const struct {
    const char* password;
    const char* nickname;
    bool valid;
  } cases[] = {
      {"12345", "Ann", false}, {"123456", "Ann", true}, {"123456", "", false}, {"123456", "A", true},
      {"pässw", "Ann", false},  // five characters in seven bytes
  };
  for (const auto& c : cases) {
    // The address is a valid one in all these cases, which leaves the two lengths to decide.
    EXPECT_EQ(isValidRegistration("ann@example.com", c.password, c.nickname), c.valid)
        << c.password << " / " << c.nickname;
  }
  // This password and nickname were accepted above, so the refusal comes from the upper-case
  // letter in the address alone: the registration check includes the address check.
  EXPECT_FALSE(isValidRegistration("Ann@example.com", "123456", "Ann"));
}

}  // namespace
}  // namespace account
