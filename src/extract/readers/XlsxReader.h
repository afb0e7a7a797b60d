#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

class SheetMarkupWriter;

// The cells of an Excel 2007+ workbook (.xlsx) in the spreadsheet markup of the .xls reader
// (see SheetMarkupWriter), UTF-8, sheets in the workbook's order. Shared strings are resolved.
// Numbers are written as the sheet shows them where their format is a plain one ("0.00",
// "#,##0", "0%" ...), as the .xls reader writes dates where it is a date or time format
// ("2024-01-31", "13:45:00", "2024-01-31 13:45:00"), and in the general format otherwise;
// booleans as TRUE/FALSE, errors as their code. Empty when the file is not a readable .xlsx.
std::string ReadXlsxContent(const std::string& path, size_t maxOutput = size_t{64} << 20);

// How a cell style shows a number.
struct NumberStyle {
  enum Kind : unsigned char { General, Date, Fixed } kind = General;
  unsigned char decimals = 0;  // Fixed: digits after the point
  bool percent = false;
  bool thousands = false;
  bool operator==(const NumberStyle&) const = default;
};

// What the cells of every sheet refer to.
struct XlsxBook {
  std::vector<std::string> sharedStrings;
  std::vector<NumberStyle> numberStyles;  // by cell style index
  bool date1904 = false;
};

// The pieces, each from the XML of its part; they trust nothing in it.
std::vector<std::string> sharedStringsFromXml(std::string_view xml, size_t maxTotal = size_t{64} << 20);
std::vector<NumberStyle> numberStylesFromXml(std::string_view xml);
void xlsxSheetToMarkup(std::string_view xml, const XlsxBook& book, SheetMarkupWriter& writer);

// A date serial number as the .xls reader writes dates; "" when out of range.
std::string formatSpreadsheetDate(double serial, bool date1904);

// A number as this style shows it ("1,234.50", "12%"); the general format where the style has
// none of its own or the number is too large for it.
std::string formatStyledNumber(double value, const NumberStyle& style, bool date1904);

}  // namespace morvane
