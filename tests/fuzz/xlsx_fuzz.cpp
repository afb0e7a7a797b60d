// libFuzzer target: the .xlsx walkers (shared strings, styles, one sheet) on any XML-ish bytes.
#include "extract/readers/SheetMarkupWriter.h"
#include "extract/readers/XlsxReader.h"

#include <cstddef>
#include <cstdint>

// The same bytes are parsed as shared strings, styles and one sheet, so any styles found feed the
// formatter calls below.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  morvane::XlsxBook book;
  book.sharedStrings = morvane::sharedStringsFromXml(in, 1 << 16);
  book.numberStyles = morvane::numberStylesFromXml(in);
  morvane::SheetMarkupWriter writer(1 << 16);
  writer.beginSheet("S");
  morvane::xlsxSheetToMarkup(in, book, writer);
  writer.endSheet();
  if (writer.take().size() > (1 << 16)) __builtin_trap();
  // The first eight bytes are reused as a double, so any bit pattern reaches the formatters; the
  // low bit of the first byte picks their flag.
  if (size >= 8) {
    double serial;
    __builtin_memcpy(&serial, data, sizeof serial);
    for (const auto& style : book.numberStyles) morvane::formatStyledNumber(serial, style, data[0] & 1);
    morvane::formatSpreadsheetDate(serial, data[0] & 1);
  }
  return 0;
}
