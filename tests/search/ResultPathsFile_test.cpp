/*
 * saveResultPaths writes each path on its own line ending in CR LF, replaces an existing longer
 * file entirely, and returns false when the target folder does not exist.
 */
#include "search/ResultPathsFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(ResultPathsFile, OnePathPerCrLfLineReplacingAnOldFile) {
  test::TempDir dir;
  const std::string file = dir.write("result.txt", "old content that is longer than the new one\r\n");
  ASSERT_TRUE(saveResultPaths({"/a/one.txt", "/b/two words.pdf", "/c/Ünïcode"}, file));
  EXPECT_EQ(test::readFile(file), "/a/one.txt\r\n/b/two words.pdf\r\n/c/Ünïcode\r\n");
  EXPECT_FALSE(saveResultPaths({"/x"}, dir.path() + "/missing/folder/r.txt"));
}

}  // namespace
}  // namespace morvane
