#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvane {

// Writes cells in the spreadsheet markup that the index flattens and the sheet grid parses:
// "<NewSheet>", "<SheetName>", "<Row>" and "<Col>" each stand before and after the sheet, its
// name, a row and a cell. Trailing empty cells of a row and trailing empty rows of a sheet are
// left out; empty ones before a used one are kept so that cells stay in their places.
// Repeat counts come from the file and are not trusted: a sheet has at most 1,048,576 rows and
// 16,384 columns, and writing stops at `maxOutput` bytes.
class SheetMarkupWriter {
public:
  static constexpr size_t kMaxRows = 1'048'576;
  static constexpr size_t kMaxColumns = 16'384;

  explicit SheetMarkupWriter(size_t maxOutput) : maxOutput_(maxOutput) {}

  void beginSheet(std::string_view name);
  // `repeat` equal cells in a row from the current column on.
  void cell(std::string_view text, size_t repeat = 1);
  // Ends the current row, which stands `repeat` times.
  void endRow(size_t repeat = 1);
  void endSheet();

  // The output is at its cap; further calls add nothing.
  bool full() const { return out_.size() >= maxOutput_; }
  std::string take();

private:
  void append(std::string_view text, size_t times);

  size_t maxOutput_;
  std::string out_;
  std::string row_;
  size_t rowColumns_ = 0;
  size_t pendingCells_ = 0;
  size_t sheetRows_ = 0;
  size_t pendingRows_ = 0;
};

}  // namespace morvane
