/*
 * Checks how a typed query becomes lowercase search words: hyphens split words, and a run of
 * Chinese text becomes overlapping two-character pairs. It also checks trimming, that only a
 * trailing space counts as blank, that a caption appends its number in parentheses, and that file
 * size reads 0 for a missing path or a folder.
 */
#include "search/ContentQuery.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(ContentQuery, WordsAndTrimming) {
  using W = std::vector<std::string>;
  EXPECT_EQ(contentQueryWords("Fox"), W{"fox"});
  EXPECT_EQ(contentQueryWords("e-mail"), (W{"e", "mail"}));
  EXPECT_EQ(contentQueryWords("2012"), W{"2012"});
  EXPECT_EQ(contentQueryWords("  alpha  beta\tga "), (W{"alpha", "beta", "ga"}));
  EXPECT_EQ(contentQueryWords("na\xc3\xafve"), W{"naive"});
  EXPECT_EQ(contentQueryWords("文搜索引"), (W{"文搜", "搜索", "索引"}));
  EXPECT_EQ(trimQuery(" \t fox \r\n"), "fox");
  EXPECT_TRUE(endsWithBlank("fox "));
  EXPECT_FALSE(endsWithBlank("fox\t"));
}

}  // namespace
}  // namespace morvane

#include "search/ResultCaption.h"
#include "support/TempDir.h"

namespace morvane {
namespace {

TEST(ResultCaption, CaptionAndFileSize) {
  EXPECT_EQ(resultCaption("desk", 0), "desk (0)");
  EXPECT_EQ(resultCaption("desk", 1234567), "desk (1234567)");
  test::TempDir dir;
  EXPECT_EQ(getfilesize1(dir.write("f.txt", "12345")), 5);
  EXPECT_EQ(getfilesize1(dir.file("missing")), 0);
  EXPECT_EQ(getfilesize1(dir.path()), 0);
}

}  // namespace
}  // namespace morvane
