#pragma once

#include <boost/json/value.hpp>
#include <string>

namespace bench {

// value as one line of JSON for people as well as programs: whole numbers without an exponent,
// fractions with at most three decimals.
std::string jsonLine(const boost::json::value& value);

}  // namespace bench
