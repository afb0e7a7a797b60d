#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

class SheetMarkupWriter;

// The cells of an Excel 2007+ workbook (.xlsx) in the spreadsheet markup of the .xls reader
// (see SheetMarkupWriter), UTF-8, sheets in the workbook's order. Shared strings are resolved;
// numbers are written as the general format shows them, and numbers in a date or time format as
// the .xls reader writes dates ("2024-01-31", "13:45:00", "2024-01-31 13:45:00"); booleans as
// TRUE/FALSE, errors as their code. Empty when the file is not a readable .xlsx.
std::string ReadXlsxContent(const std::string& path, size_t maxOutput = size_t{64} << 20);

// What the cells of every sheet refer to.
struct XlsxBook {
  std::vector<std::string> sharedStrings;
  std::vector<bool> dateStyles;  // by cell style index: the number is a date or a time
  bool date1904 = false;
};

// The pieces, each from the XML of its part; they trust nothing in it.
std::vector<std::string> sharedStringsFromXml(std::string_view xml, size_t maxTotal = size_t{64} << 20);
std::vector<bool> dateStylesFromXml(std::string_view xml);
void xlsxSheetToMarkup(std::string_view xml, const XlsxBook& book, SheetMarkupWriter& writer);

// A date serial number as the .xls reader writes dates; "" when out of range.
std::string formatSpreadsheetDate(double serial, bool date1904);

}  // namespace morvane
