/*
 * Tests readViewText, which supplies the full-text view's text, against ContentExtractor's own
 * reading for the index. It also tests hasFullTextView and isExcelPath, which decide by the file
 * name's extension.
 */
#include "base/DebugLog.h"
#include "extract/ContentExtractor.h"
#include "support/TempDir.h"
#include "viewers/ViewText.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

using test::TempDir;

TEST(ViewText, APlainTextTooBigForTheIndexIsStillShownWhole) {
  TempDir dir;
  DebugLog log(dir.file("DebugLog.txt"));
  ContentExtractor extractor(dir.path() + "/", log);
  extractor.setExtractorProgram(std::string(MORVANE_BIN_DIR) + "/morvane-extract");
  std::string big;
  while (big.size() < 11'000'000) big += "a line of the big log file\n";
  const std::string text = dir.write("big.log", big);
  EXPECT_EQ(extractor.ReadFileContent(text), "") << "the index leaves it out";
  EXPECT_EQ(readViewText(extractor, text), big);

  std::string binary = big;
  // A NUL byte at offset 100 makes the same big text count as binary, so the view gets nothing.
  binary[100] = '\0';
  EXPECT_EQ(readViewText(extractor, dir.write("big.bin", binary)), "") << "a big binary file stays empty";
  EXPECT_EQ(readViewText(extractor, dir.write("small.txt", "small")), "small");
  EXPECT_EQ(readViewText(extractor, dir.file("missing.txt")), "");
}

TEST(ViewText, FullTextTypesAreTheStartUpList) {
  // Extensions match in any case ("B.DOCX"), and only the last path part's last extension counts:
  // "/a.txt/noext" has none, and "f.txt.gz" ends in ".gz".
  for (const char* path : {"/a/b.txt", "/a/B.DOCX", "/a/c.xls", "/a/d.java", "/a/e.rtf"})
    EXPECT_TRUE(hasFullTextView(path)) << path;
  for (const char* path : {"/a/b.xlsx", "/a/c.csv", "/a/noext", "/a.txt/noext", "/a/f.txt.gz"})
    EXPECT_FALSE(hasFullTextView(path)) << path;
  // isExcelPath accepts .xls, .xlsx and .ods in any case, but not .xlsm.
  for (const char* path : {"/a/B.XlS", "/a/b.xlsx", "/a/c.Ods"}) EXPECT_TRUE(isExcelPath(path)) << path;
  for (const char* path : {"/a/b.xlsm", "/a/c.csv", "/a/d.odt"}) EXPECT_FALSE(isExcelPath(path)) << path;
}

}  // namespace
}  // namespace morvane
