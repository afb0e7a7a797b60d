#pragma once

#include <string>
#include <string_view>

namespace morvane {

// The cells of an Excel 97-2003 (.xls) workbook in the spreadsheet markup, UTF-8: each of
// "<NewSheet>", "<SheetName>", "<Row>" and "<Col>" stands before and after the sheet, the
// sheet's name, the row and the cell it encloses. Numbers are written as a spreadsheet shows
// them (15 significant digits, no trailing zeros); dates as FreeXL gives them. Trailing empty
// cells of a row and trailing empty rows of a sheet are left out. Empty when the workbook
// cannot be read (damaged, encrypted, not BIFF).
std::string ReadExcelContent(const std::string& path, size_t maxOutput = size_t{64} << 20);

// The markup made plain: "<NewSheet>" and "<SheetName>" removed, "<Row>" replaced by CR LF,
// "<Col>" by two blanks, in that order.
std::string flattenSpreadsheetMarkup(std::string_view markup);

// A number as a spreadsheet's general format shows it: "3", "0.1", "-2.5", "1E+20".
std::string formatSpreadsheetNumber(double value);

}  // namespace morvane
