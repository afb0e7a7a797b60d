#include "search/ContentQuery.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(ContentQuery, WordsAndTrimming) {
  using W = std::vector<std::string>;
  EXPECT_EQ(contentQueryWords("Fox"), W{"fox"});
  EXPECT_EQ(contentQueryWords("e-mail"), (W{"e", "mail"}));
  EXPECT_EQ(contentQueryWords("2012"), W{});
  EXPECT_EQ(contentQueryWords("  alpha  beta\tga "), (W{"alpha", "beta", "ga"}));
  EXPECT_EQ(contentQueryWords("na\xc3\xafve"), (W{"na", "ve"}));
  EXPECT_EQ(trimQuery(" \t fox \r\n"), "fox");
  EXPECT_TRUE(endsWithBlank("fox "));
  EXPECT_FALSE(endsWithBlank("fox\t"));
}

}  // namespace
}  // namespace morvane
