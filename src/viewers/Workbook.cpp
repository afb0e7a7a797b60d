/*
 * Turns the tagged workbook markup into sheets and names grid columns. parseWorkbook cuts the
 * markup into sheet parts with splitByTag, then cuts each part again for its first name, its rows
 * and each row's cells. It widens columnCount to the widest row.
 */
#include "viewers/Workbook.h"

#include <algorithm>

namespace morvane {

std::vector<std::string_view> splitByTag(std::string_view text, std::string_view tag) {
  std::vector<std::string_view> items;
  // Each search runs on the rest after the last closing tag, so text between one pair and the next
  // opening tag is skipped.
  for (size_t open = text.find(tag); open != std::string_view::npos; open = text.find(tag)) {
    text.remove_prefix(open + tag.size());
    const size_t close = text.find(tag);
    if (close == std::string_view::npos) {
      // The item would run to a closing tag that never comes: it is empty.
      items.emplace_back();
      break;
    }
    items.push_back(text.substr(0, close));
    text.remove_prefix(close + tag.size());
  }
  return items;
}

std::vector<Sheet> parseWorkbook(std::string_view markup) {
  std::vector<Sheet> sheets;
  for (std::string_view part : splitByTag(markup, "<NewSheet>")) {
    Sheet sheet;
    const auto names = splitByTag(part, "<SheetName>");
    if (!names.empty()) sheet.name = names.front();
    for (std::string_view row : splitByTag(part, "<Row>")) {
      std::vector<std::string>& cells = sheet.rows.emplace_back();
      for (std::string_view cell : splitByTag(row, "<Col>")) cells.emplace_back(cell);
      sheet.columnCount = std::max(sheet.columnCount, cells.size());
    }
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

std::string columnName(size_t index) {
  std::string name;
  // Bijective base 26: index 27 gives n = 28 and letter 'B', then n = 1 and letter 'A' in front,
  // so "AB".
  for (size_t n = index + 1; n > 0; n = (n - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
  return name;
}

}  // namespace morvane
