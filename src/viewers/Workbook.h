#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// One sheet of a workbook as the full-text viewer shows it: rows of cells, 0-based.
struct Sheet {
  std::string name;
  std::vector<std::vector<std::string>> rows;
  size_t columnCount = 0;  // the widest row's cells
};

// The items of `text` enclosed by `tag` (with its angle brackets): while the rest holds the
// tag, everything up to and including it is dropped and the item runs to the next tag (to the
// end, giving an empty item, when there is none). Text outside tag pairs is ignored.
std::vector<std::string_view> splitByTag(std::string_view text, std::string_view tag);

// The sheets of ReadExcelContent's markup ("<NewSheet>", "<SheetName>", "<Row>", "<Col>"), in
// order. A tag without its closing tag gives an empty sheet, row or cell. Trusts nothing: any
// text parses, at worst to no sheet.
std::vector<Sheet> parseWorkbook(std::string_view markup);

// The header of grid column `index` (0-based) as spreadsheets name them: A..Z, then AA, AB, ...
std::string columnName(size_t index);

}  // namespace morvane
