/*
 * Reads a legacy Excel workbook through FreeXL and turns its cells into spreadsheet markup. Each
 * sheet that can be selected and measured is walked row by row and cell by cell, and each cell's
 * text goes to a SheetMarkupWriter, which also holds the output limit. Numbers pass through
 * formatSpreadsheetNumber; text, date and time cells pass through as FreeXL gives them.
 * flattenSpreadsheetMarkup later turns that markup into plain lines by string replacement.
 */
#include "extract/readers/ExcelReader.h"

#include "extract/readers/SheetMarkupWriter.h"

#include <freexl.h>

#include <cmath>
#include <cstdio>

namespace morvane {
namespace {

// Builds a new string in one pass, so text that was just inserted is never searched again. For
// example, "<Row>a<Row>" with "<Row>" replaced by CR LF becomes "\r\na\r\n".
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  for (;;) {
    size_t hit = s.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(s, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
  }
  out.append(s, pos, std::string::npos);
  s = std::move(out);
}

// All text, shared-string, date and time cells read the same text pointer, and a null pointer
// gives "". Any other cell type gives an empty cell.
std::string cellText(const FreeXL_CellValue& cell) {
  switch (cell.type) {
    case FREEXL_CELL_INT:
      return std::to_string(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
      return formatSpreadsheetNumber(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
      return cell.value.text_value ? cell.value.text_value : "";
    default:
      return {};
  }
}

}  // namespace

std::string formatSpreadsheetNumber(double value) {
  // NaN and infinities give "". Negative zero compares equal to 0, so it also gives "0".
  if (!std::isfinite(value)) return {};
  if (value == 0) return "0";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  std::string s = buffer;
  // %G keeps an exponent's leading zeros ("1E+020" on some libcs, "1E+20" here) and may
  // leave trailing zeros in the mantissa when it switches to exponent form.
  size_t e = s.find('E');
  std::string mantissa = s.substr(0, e);
  std::string exponent = e == std::string::npos ? "" : s.substr(e);
  // Only a mantissa with a decimal point is trimmed, so "100" keeps its zeros. "2.50" becomes
  // "2.5", and "3.0" loses both the zero and the point and becomes "3".
  if (mantissa.find('.') != std::string::npos) {
    while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
    if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
  }
  return mantissa + exponent;
}

std::string ReadExcelContent(const std::string& path, size_t maxOutput) {
  const void* handle = nullptr;
  if (freexl_open(path.c_str(), &handle) != FREEXL_OK) {
    // A failed open can still hand back a handle, and that handle is closed here too.
    if (handle) freexl_close(handle);
    return {};
  }
  unsigned int password = 0, sheets = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) != FREEXL_OK ||
      password == FREEXL_BIFF_OBFUSCATED ||
      freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) {
    freexl_close(handle);
    return {};
  }
  SheetMarkupWriter writer(maxOutput);
  // The output limit is checked between sheets and between rows. A row that has been started is
  // always written whole.
  for (unsigned short sheet = 0; sheet < sheets && !writer.full(); ++sheet) {
    const char* name = nullptr;
    if (freexl_get_worksheet_name(handle, sheet, &name) != FREEXL_OK) name = nullptr;
    // A sheet that cannot be selected or measured is skipped before beginSheet, so it leaves no
    // markup at all.
    if (freexl_select_active_worksheet(handle, sheet) != FREEXL_OK) continue;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) continue;
    writer.beginSheet(name ? name : "");
    for (unsigned int row = 0; row < rows && !writer.full(); ++row) {
      for (unsigned short column = 0; column < columns; ++column) {
        FreeXL_CellValue cell;
        // A cell that cannot be read is still written as an empty cell, so later columns keep
        // their place.
        writer.cell(freexl_get_cell_value(handle, row, column, &cell) == FREEXL_OK ? cellText(cell)
                                                                                 : std::string());
      }
      writer.endRow();
    }
    writer.endSheet();
  }
  freexl_close(handle);
  return writer.take();
}

std::string flattenSpreadsheetMarkup(std::string_view markup) {
  std::string s(markup);
  // Example: "<NewSheet><SheetName>S<SheetName><Row><Col>1<Col><Row><NewSheet>" becomes "S\r\n  1
  // \r\n".
  replaceAll(s, "<NewSheet>", "");
  replaceAll(s, "<SheetName>", "");
  replaceAll(s, "<Row>", "\r\n");
  replaceAll(s, "<Col>", "  ");
  return s;
}

}  // namespace morvane
