/*
 * Tests the workbook markup reader. splitByTag takes the items enclosed by pairs of one tag, and
 * parseWorkbook nests that split into sheets, rows and cells, recording each sheet's name and
 * widest row. columnName gives the spreadsheet-style letter names used for column headers.
 */
#include "viewers/Workbook.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

// The same tag both opens and closes an item, and pairs are taken left to right. In
// "x<Col>a<Col>y<Col>b<Col>z", "y" lies between two pairs, so it is skipped like "x" and "z".
TEST(Workbook, SplitByTagTakesTheItemsBetweenTagPairs) {
  using Items = std::vector<std::string_view>;
  EXPECT_EQ(splitByTag("<Col>a<Col><Col>b<Col>", "<Col>"), (Items{"a", "b"}));
  EXPECT_EQ(splitByTag("x<Col>a<Col>y<Col>b<Col>z", "<Col>"), (Items{"a", "b"})) << "text outside pairs ignored";
  EXPECT_EQ(splitByTag("<Col><Col>", "<Col>"), (Items{""}));
  // The third tag opens an item that never closes, which yields an empty item rather than
  // "unclosed".
  EXPECT_EQ(splitByTag("<Col>a<Col><Col>unclosed", "<Col>"), (Items{"a", ""})) << "an unclosed item is empty";
  EXPECT_EQ(splitByTag("no tags", "<Col>"), Items{});
}

TEST(Workbook, MarkupBecomesSheetsOfRowsAndCells) {
  // Sheets are enclosed by NewSheet pairs, names by SheetName, rows by Row and cells by Col. The
  // second sheet has a name but no rows.
  const std::string markup =
      "<NewSheet><SheetName>S1<SheetName><Row><Col>a<Col><Col>b<Col><Row><Row><Col>c<Col><Row><NewSheet>"
      "<NewSheet><SheetName>Empty<SheetName><NewSheet>";
  const auto sheets = parseWorkbook(markup);
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].name, "S1");
  EXPECT_EQ(sheets[0].rows, (std::vector<std::vector<std::string>>{{"a", "b"}, {"c"}}));
  // The rows hold 2 and 1 cells, so columnCount is 2, the cell count of the widest row.
  EXPECT_EQ(sheets[0].columnCount, 2u) << "the widest row keeps its cells";
  EXPECT_EQ(sheets[1].name, "Empty");
  EXPECT_TRUE(sheets[1].rows.empty());
  EXPECT_TRUE(parseWorkbook("").empty());
  // An opening NewSheet with no closing tag still gives one sheet, with empty contents.
  EXPECT_EQ(parseWorkbook("<NewSheet><SheetName>cut").size(), 1u) << "a cut-off sheet is an empty sheet";
}

TEST(Workbook, ColumnsAreNamedAsSpreadsheetsNameThem) {
  // Indexes 0–25 get one letter and the next 26×26 = 676 indexes, 26–701, get two, so 702 is the
  // first index with three letters.
  const std::vector<std::pair<size_t, const char*>> names = {
      {0, "A"}, {2, "C"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
  for (const auto& [index, name] : names) EXPECT_EQ(columnName(index), name) << index;
}

}  // namespace
}  // namespace morvane
