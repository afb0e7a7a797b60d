/*
 * Reads an .xlsx workbook. It finds parts through the workbook's relationships and loads the
 * shared strings and the cellXfs number styles once into an XlsxBook. Each sheet listed in the
 * workbook then goes into one SheetMarkupWriter. Rows and cells are placed by their references,
 * with gaps passed to the writer. A cell's text is chosen by its "t" type, and a number's form by
 * the style at its "s" index. Every loop ends once the writer reports full().
 */
#include "extract/readers/XlsxReader.h"

#include "extract/readers/ExcelReader.h"
#include "extract/readers/OpcRelationships.h"
#include "extract/readers/SheetMarkupWriter.h"
#include "extract/readers/XmlWalk.h"
#include "extract/readers/ZipArchive.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace morvane {
namespace {

// The text of a rich or plain string item: its "t" elements, phonetic runs left out.
std::string stringItemText(const pugi::xml_node& item) {
  std::string text;
  bool stop = false;
  // A "t" is taken whole and not entered, so its text is not counted twice. Phonetic runs are not
  // entered, so their own "t" elements are left out. Every other element is entered, which reaches
  // the "t" of each rich-text run.
  walkXml(
      item,
      [&](const pugi::xml_node& node) {
        if (node.type() != pugi::node_element) return false;
        std::string_view name = localName(node);
        if (name == "t") {
          text.append(node.text().get());
          return false;
        }
        return name != "rPh" && name != "phoneticPr";
      },
      [](const pugi::xml_node&) {}, stop);
  return text;
}

// A cell is one line of the grid: its line breaks become blanks, as between the paragraphs of
// an OpenDocument cell.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// The whole text must be consumed and the value finite: "12abc", "inf", "nan" and "" are refused.
bool parseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && std::isfinite(value);
}

// Column letters of a cell reference ("AB12" -> 27), or -1.
long long columnOf(std::string_view reference) {
  // At most four letters are read: "AB12" gives A = 1, then 1 * 26 + 2 = 28, minus 1 = 27; "A1"
  // gives 0.
  long long column = 0;
  size_t i = 0;
  for (; i < reference.size() && i < 4; ++i) {
    char c = reference[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    column = column * 26 + (c - 'A' + 1);
  }
  return i == 0 ? -1 : column - 1;
}

// The first section of a format code with quoted text, "[...]" parts and escaped characters
// taken out ("#,##0.00;[Red]-#,##0.00" -> "#,##0.00").
std::string formatSkeleton(std::string_view code) {
  // A ';' inside quotes or brackets does not end the section. This matters for "[Red]0.00", whose
  // 'd' would otherwise mark it as a date.
  std::string out;
  bool quoted = false, bracket = false;
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (quoted) {
      quoted = c != '"';
    } else if (bracket) {
      bracket = c != ']';
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[') {
      bracket = true;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character is literal, or padding
    } else if (c == ';') {
      break;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Custom codes arrive with id -1 (see numberStylesFromXml), so the id lists below apply only to
// built-in formats. These built-in ids are taken as date or time whatever the code says.
NumberStyle styleOfFormat(long long id, std::string_view code) {
  NumberStyle style;
  if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
      (id >= 50 && id <= 58)) {
    style.kind = NumberStyle::Date;
    return style;
  }
  static constexpr std::pair<long long, std::string_view> kBuiltIn[] = {
      {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"}, {9, "0%"}, {10, "0.00%"}};
  for (const auto& [builtIn, text] : kBuiltIn)
    if (id == builtIn) code = text;
  std::string skeleton = formatSkeleton(code);
  // Any d, m, y, h or s left in the skeleton makes a date or time format, so "mm:ss" and
  // "yyyy-mm-dd" both count.
  if (skeleton.find_first_of("dmyhsDMYHS") != std::string::npos) {
    style.kind = NumberStyle::Date;
    return style;
  }
  // Plain formats only: digits placeholders, thousands commas, decimals, a percent sign.
  size_t point = skeleton.find('.');
  std::string_view whole = std::string_view(skeleton).substr(0, point);
  std::string_view fraction =
      point == std::string::npos ? std::string_view() : std::string_view(skeleton).substr(point + 1);
  // "0.00%" gives whole "0" and fraction "00%", hence percent and 2 decimals; "0%" has no point,
  // so the '%' is taken off the whole part.
  if (!fraction.empty() && fraction.back() == '%') {
    style.percent = true;
    fraction.remove_suffix(1);
  } else if (point == std::string::npos && !whole.empty() && whole.back() == '%') {
    style.percent = true;
    whole.remove_suffix(1);
  }
  // "#,##0.00" passes: Fixed, 2 decimals, thousands. "#.##", "$#,##0" and "General" fail and fall
  // back to the general style.
  if (whole.empty() || whole.find_first_not_of("#,0") != std::string_view::npos ||
      whole.find('0') == std::string_view::npos || fraction.find_first_not_of('0') != std::string_view::npos ||
      fraction.size() > 15)
    return NumberStyle{};
  style.kind = NumberStyle::Fixed;
  style.decimals = static_cast<unsigned char>(fraction.size());
  style.thousands = whole.find(',') != std::string_view::npos;
  return style;
}

// Shared, inline and formula strings are flattened to one line. A shared index outside the table
// gives "". A boolean other than "1" or "0", an error, or a "d" value is returned as written.
std::string cellText(const pugi::xml_node& cell, const XlsxBook& book) {
  std::string_view type = cell.attribute("t").value();
  pugi::xml_node valueNode = childByLocalName(cell, "v");
  std::string value = valueNode.text().get();
  if (type == "s") {
    double index = 0;
    if (!parseNumber(value, index) || index < 0 || index >= static_cast<double>(book.sharedStrings.size()))
      return {};
    return oneLine(book.sharedStrings[static_cast<size_t>(index)]);
  }
  if (type == "inlineStr") return oneLine(stringItemText(childByLocalName(cell, "is")));
  if (type == "str") return oneLine(value);
  if (type == "b") return value == "1" ? "TRUE" : value == "0" ? "FALSE" : value;
  if (type == "e" || type == "d") return value;
  double number = 0;
  if (!parseNumber(value, number)) return value;
  // A cell without "s" uses style 0, the first cellXfs entry; an index outside the table uses the
  // general style.
  long long style = cell.attribute("s").as_llong(0);
  bool styled = style >= 0 && static_cast<size_t>(style) < book.numberStyles.size();
  return formatStyledNumber(number, styled ? book.numberStyles[static_cast<size_t>(style)] : NumberStyle{},
                            book.date1904);
}

}  // namespace

// NaN and negatives fail the first test. In the 1900 system the upper bound is 10000-01-01, so the
// year keeps four digits. The fraction is rounded to whole seconds, and a rounding that reaches
// 86400 moves to the next day.
std::string formatSpreadsheetDate(double serial, bool date1904) {
  if (!(serial >= 0) || serial >= 2958466) return {};
  auto whole = static_cast<long long>(std::floor(serial));
  auto seconds = static_cast<long long>(std::llround((serial - static_cast<double>(whole)) * 86400));
  if (seconds >= 86400) {
    ++whole;
    seconds -= 86400;
  }
  char buffer[64];
  std::string out;
  // Serial 0 in the 1900 system has no date part and gives only "00:00:00". In the 1904 system it
  // gives 1904-01-01. Example: 45322 gives days 45322 - 25569 = 19753, which is 2024-01-31.
  if (whole > 0 || date1904) {
    // Days since 1970-01-01; the 1900 system counts the non-existent 1900-02-29 as day 60.
    long long days = date1904 ? whole - 24107 : whole - (whole < 60 ? 25568 : 25569);
    if (!date1904 && whole == 60) days = -25509;  // shown as 1900-02-28, not invented
    // Civil date from a day count (Howard Hinnant's algorithm).
    long long z = days + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    long long d = doy - (153 * mp + 2) / 5 + 1;
    long long m = mp < 10 ? mp + 3 : mp - 9;
    long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", y, m, d);
    out = buffer;
  }
  // The time is written only when there is one, or when no date was written: 45322.75 gives
  // "2024-01-31 18:00:00".
  if (seconds > 0 || out.empty()) {
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    if (!out.empty()) out.push_back(' ');
    out.append(buffer);
  }
  return out;
}

std::vector<std::string> sharedStringsFromXml(std::string_view xml, size_t maxTotal) {
  std::vector<std::string> strings;
  pugi::xml_document doc;
  if (!parseXml(doc, xml)) return strings;
  size_t total = 0;
  // Each item adds its bytes plus one string object, so many empty items also reach the cap. The
  // test comes before each item, so the total can pass the cap by one item.
  for (pugi::xml_node item = childByLocalName(doc, "sst").first_child(); item && total < maxTotal;
       item = item.next_sibling()) {
    // Non-"si" children are skipped, so the vector index stays equal to a cell's shared-string
    // index.
    if (item.type() != pugi::node_element || localName(item) != "si") continue;
    strings.push_back(stringItemText(item));
    total += strings.back().size() + sizeof(std::string);
  }
  return strings;
}

std::string formatStyledNumber(double value, const NumberStyle& style, bool date1904) {
  // A date serial out of range gets no date and falls through to the general format.
  if (style.kind == NumberStyle::Date) {
    std::string date = formatSpreadsheetDate(value, date1904);
    if (!date.empty()) return date;
  }
  if (style.kind != NumberStyle::Fixed) return formatSpreadsheetNumber(value);
  double shown = style.percent ? value * 100 : value;
  // Catches NaN and infinity too, since those comparisons are false.
  if (!(std::fabs(shown) < 1e15)) return formatSpreadsheetNumber(value);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(style.decimals), shown);
  std::string text = buffer;
  // Removes the sign of a rounded negative zero: -0.001 with 2 decimals gives "-0.00", shown as
  // "0.00".
  if (text.find_first_not_of("-0.") == std::string::npos && text.front() == '-') text.erase(0, 1);
  if (style.thousands) {
    size_t digitsStart = text.front() == '-' ? 1 : 0;
    size_t digitsEnd = text.find('.');
    if (digitsEnd == std::string::npos) digitsEnd = text.size();
    // "1234567.50" gets a comma at 4, then at 1, giving "1,234,567.50". With a sign, "-1234"
    // becomes "-1,234".
    for (size_t at = digitsEnd; at > digitsStart + 3; at -= 3) text.insert(at - 3, 1, ',');
  }
  if (style.percent) text.push_back('%');
  return text;
}

std::vector<NumberStyle> numberStylesFromXml(std::string_view xml) {
  std::vector<NumberStyle> styles;
  pugi::xml_document doc;
  if (!parseXml(doc, xml)) return styles;
  pugi::xml_node root = childByLocalName(doc, "styleSheet");
  // A numFmt without an id is stored under -1. A repeated id keeps its last code.
  std::unordered_map<long long, std::string> codes;
  for (pugi::xml_node f = childByLocalName(root, "numFmts").first_child(); f; f = f.next_sibling())
    if (f.type() == pugi::node_element && localName(f) == "numFmt")
      codes[f.attribute("numFmtId").as_llong(-1)] = f.attribute("formatCode").value();
  for (pugi::xml_node xf = childByLocalName(root, "cellXfs").first_child(); xf; xf = xf.next_sibling()) {
    if (xf.type() != pugi::node_element || localName(xf) != "xf") continue;
    long long id = xf.attribute("numFmtId").as_llong(0);
    auto custom = codes.find(id);
    std::string_view code = custom == codes.end() ? std::string_view() : std::string_view(custom->second);
    // One style is pushed per xf, so positions match cell "s" indices. Without a custom code the
    // id decides; numFmtId 0 or a missing id gives General.
    styles.push_back(styleOfFormat(code.empty() ? id : -1, code));
  }
  return styles;
}

void xlsxSheetToMarkup(std::string_view xml, const XlsxBook& book, SheetMarkupWriter& writer) {
  pugi::xml_document doc;
  if (!parseXml(doc, xml)) return;
  pugi::xml_node data = childByLocalName(childByLocalName(doc, "worksheet"), "sheetData");
  // Positions come from the cells' references; one that points back is taken as the next.
  long long nextRow = 0;
  for (pugi::xml_node row = data.first_child(); row && !writer.full(); row = row.next_sibling()) {
    if (row.type() != pugi::node_element || localName(row) != "row") continue;
    // A missing "r" gives -1, which the next line turns into nextRow.
    long long rowIndex = row.attribute("r").as_llong(0) - 1;
    if (rowIndex < nextRow) rowIndex = nextRow;
    if (rowIndex >= static_cast<long long>(SheetMarkupWriter::kMaxRows)) break;
    // Rows skipped by the references are passed to the writer as a count of empty rows.
    if (rowIndex > nextRow) writer.endRow(static_cast<size_t>(rowIndex - nextRow));
    long long nextColumn = 0;
    for (pugi::xml_node c = row.first_child(); c && !writer.full(); c = c.next_sibling()) {
      if (c.type() != pugi::node_element || localName(c) != "c") continue;
      // A cell without a letter reference gets -1 and is placed right after the previous cell.
      long long column = columnOf(c.attribute("r").value());
      if (column < nextColumn) column = nextColumn;
      if (column >= static_cast<long long>(SheetMarkupWriter::kMaxColumns)) break;
      if (column > nextColumn) writer.cell("", static_cast<size_t>(column - nextColumn));
      writer.cell(cellText(c, book));
      nextColumn = column + 1;
    }
    writer.endRow();
    nextRow = rowIndex + 1;
  }
}

std::string ReadXlsxContent(const std::string& path, size_t maxOutput) {
  ZipArchive zip(path);
  std::string xml;
  const std::string workbookPart = "xl/workbook.xml";
  if (!zip.read(workbookPart, xml)) return {};
  pugi::xml_document workbook;
  if (!parseXml(workbook, xml)) return {};
  pugi::xml_node root = childByLocalName(workbook, "workbook");

  XlsxBook book;
  std::string_view date1904 = childByLocalName(root, "workbookPr").attribute("date1904").value();
  // Only "1" and "true" switch dates to the 1904 system.
  book.date1904 = date1904 == "1" || date1904 == "true";
  auto relationships = readRelationships(zip, workbookPart);
  // Takes the first relationship whose type ends with the suffix. When none does, the empty name
  // makes the read below fail.
  auto partOfType = [&](std::string_view suffix) {
    for (const auto& r : relationships)
      if (r.type.size() >= suffix.size() && r.type.compare(r.type.size() - suffix.size(), suffix.size(), suffix) == 0)
        return r.target;
    return std::string();
  };
  // maxOutput bounds the shared strings too, so a table alone cannot pass the output cap by much.
  if (zip.read(partOfType("/sharedStrings"), xml)) book.sharedStrings = sharedStringsFromXml(xml, maxOutput);
  if (zip.read(partOfType("/styles"), xml)) book.numberStyles = numberStylesFromXml(xml);

  SheetMarkupWriter writer(maxOutput);
  for (pugi::xml_node sheet = childByLocalName(root, "sheets").first_child(); sheet && !writer.full();
       sheet = sheet.next_sibling()) {
    if (sheet.type() != pugi::node_element || localName(sheet) != "sheet") continue;
    writer.beginSheet(sheet.attribute("name").value());
    // A sheet whose part is missing or broken stays empty; the others are read.
    if (zip.read(relationshipTarget(relationships, relationshipIdOf(sheet)), xml))
      xlsxSheetToMarkup(xml, book, writer);
    writer.endSheet();
  }
  return writer.take();
}

}  // namespace morvane
