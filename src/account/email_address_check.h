#pragma once

#include <string_view>

namespace account {

// Whether an e-mail address passes the registration form's pattern: a local
// part in double quotes, or an unquoted one that starts and ends with a
// lower-case letter or digit, has no two dots in a row and otherwise uses word
// characters and - ! # $ % & ' * + / = ? ^ ` { } | ~; the at sign; then an
// IPv4 address in square brackets, or dot-terminated labels and a last label
// of 2 to 24 lower-case letters, digits and hyphens starting and ending with a
// letter or digit. Case-sensitive.
bool isValidEmailAddress(std::string_view email);

// The registration form's whole check: the address as above, a password of
// at least 6 characters and a nickname of at least 1.
bool isValidRegistration(std::string_view email, std::string_view password, std::string_view nickname);

}  // namespace account
