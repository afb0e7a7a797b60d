/*
 * Checks the size-to-text formatting. Below 1024 the count is printed whole with "Byte". Above
 * that it is scaled by 1024 to two decimals with the given separator, so 1048575 stays at 1024.00
 * KB, and every row ends in a space.
 */
#include "base/BytesToStr.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(BytesToStr, Table) {
  struct Row {
    int64_t size;
    const char* text;
  } rows[] = {
      {0, "0 Byte "},
      {1023, "1023 Byte "},
      {1024, "1.00 KB "},
      {1536, "1.50 KB "},
      {1048575, "1024.00 KB "},
      {1048576, "1.00 MB "},
      {1073741824, "1.00 GB "},
      {5LL * 1073741824 + 536870912, "5.50 GB "},
      {-1, "-1 Byte "},
      {-5000, "-5000 Byte "},
  };
  for (const auto& r : rows) EXPECT_EQ(BytesToStr(r.size, '.'), r.text) << r.size;
  EXPECT_EQ(BytesToStr(1536, ','), "1,50 KB ");
}

}  // namespace
}  // namespace morvane
