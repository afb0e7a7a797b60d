/*
 * Builds sheet markup in one output string: beginSheet opens a sheet, cell and endRow fill it,
 * endSheet closes it, and take hands the string over. Empty cells and rows are only counted. They
 * are written as empty markup once a used cell or row follows them, so trailing ones never appear.
 */
#include "extract/readers/SheetMarkupWriter.h"

#include <algorithm>

namespace morvane {

void SheetMarkupWriter::append(std::string_view text, size_t times) {
  for (size_t i = 0; i < times && !full(); ++i) out_.append(text);
}

void SheetMarkupWriter::beginSheet(std::string_view name) {
  append("<NewSheet><SheetName>", 1);
  append(name, 1);
  append("<SheetName>", 1);
  row_.clear();
  rowColumns_ = pendingCells_ = sheetRows_ = pendingRows_ = 0;
}

void SheetMarkupWriter::cell(std::string_view text, size_t repeat) {
  // Clamps so the row never passes kMaxColumns: at column 16,380 a repeat of 10 becomes 4.
  repeat = std::min(repeat, kMaxColumns - std::min(kMaxColumns, rowColumns_));
  rowColumns_ += repeat;
  if (text.empty()) {
    pendingCells_ += repeat;
    return;
  }
  // The row is written whole later; it may not outgrow what the output can still take.
  for (size_t i = 0; i < pendingCells_ && out_.size() + row_.size() < maxOutput_; ++i)
    row_.append("<Col><Col>");
  pendingCells_ = 0;
  for (size_t i = 0; i < repeat && out_.size() + row_.size() < maxOutput_; ++i)
    row_.append("<Col>").append(text).append("<Col>");
}

void SheetMarkupWriter::endRow(size_t repeat) {
  repeat = std::min(repeat, kMaxRows - std::min(kMaxRows, sheetRows_));
  sheetRows_ += repeat;
  if (row_.empty()) {
    // An empty row stays pending and is written only if a row with content follows before
    // endSheet.
    pendingRows_ += repeat;
  } else {
    append("<Row><Row>", pendingRows_);
    pendingRows_ = 0;
    for (size_t i = 0; i < repeat && !full(); ++i) out_.append("<Row>").append(row_).append("<Row>");
  }
  row_.clear();
  rowColumns_ = pendingCells_ = 0;
}

void SheetMarkupWriter::endSheet() {
  if (!row_.empty()) endRow();
  append("<NewSheet>", 1);
}

std::string SheetMarkupWriter::take() {
  // append writes a whole piece before full() is checked, so the output can run past the cap; it
  // is cut back here.
  if (out_.size() > maxOutput_) out_.resize(maxOutput_);
  return std::move(out_);
}

}  // namespace morvane
