#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace rules_test {

// A table row's test name: its description with everything but letters and digits made "_",
// and its index, so that two rows with one description still get two names.
template <typename Row>
std::string rowName(const ::testing::TestParamInfo<Row>& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name + "_" + std::to_string(info.index);
}

}  // namespace rules_test
