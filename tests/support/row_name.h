// The name of a table-driven test case, from its row's `name`: letters and digits kept, every
// other character an underscore, as GoogleTest wants its names.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace carvemontrix::test {

template <typename Row>
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

}  // namespace carvemontrix::test
