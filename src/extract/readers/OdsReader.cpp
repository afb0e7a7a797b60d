/*
 * Turns OpenDocument spreadsheet content XML into sheet markup. A walk with enter and leave
 * callbacks tracks the current sheet and row as node handles, where a null handle means none is
 * open. Nested tables and nested rows are not entered. Each cell is read whole by cellText: its
 * paragraphs from odfTextBelow, or else its typed value attribute. Repeat attributes become counts
 * for the writer, and the walk stops once the writer reports it is full.
 */
#include "extract/readers/OdsReader.h"

#include "extract/readers/ExcelReader.h"
#include "extract/readers/OdfReader.h"
#include "extract/readers/SheetMarkupWriter.h"
#include "extract/readers/XmlWalk.h"
#include "extract/readers/ZipArchive.h"

#include <algorithm>
#include <cstdlib>

namespace morvane {
namespace {

size_t repeatCount(const pugi::xml_node& node, std::string_view attribute) {
  // A missing attribute gives 1. Values below 1 become 1, so "0" and "-5" both give 1, and the
  // count is capped at 1 << 24, that is 16777216.
  long long n = attributeByLocalName(node, attribute).as_llong(1);
  return n < 1 ? 1 : static_cast<size_t>(std::min<long long>(n, 1 << 24));
}

std::string cellText(const pugi::xml_node& cell, size_t maxOutput) {
  std::string lines = odfTextBelow(cell, maxOutput);
  // The cell's paragraphs become one line of the grid.
  std::string text;
  size_t pos = 0;
  // Example: "a\r\n\r\nb\r\n" becomes "a b". Empty lines add nothing, and pos = end + 2 past the
  // end finishes the loop.
  while (pos < lines.size()) {
    size_t end = lines.find("\r\n", pos);
    if (end == std::string::npos) end = lines.size();
    if (end > pos) {
      if (!text.empty()) text.push_back(' ');
      text.append(lines, pos, end - pos);
    }
    pos = end + 2;
  }
  if (!text.empty()) return text;
  std::string_view type = attributeByLocalName(cell, "value-type").value();
  if (type == "float" || type == "percentage" || type == "currency") {
    std::string value = attributeByLocalName(cell, "value").value();
    char* end = nullptr;
    double number = std::strtod(value.c_str(), &end);
    // Only a value that strtod consumes entirely is reformatted, so "0.50" gives "0.5" while
    // "12abc" is returned as it is.
    return end && *end == '\0' && !value.empty() ? formatSpreadsheetNumber(number) : value;
  }
  if (type == "date") return attributeByLocalName(cell, "date-value").value();
  if (type == "time") return attributeByLocalName(cell, "time-value").value();
  if (type == "boolean")
    return std::string_view(attributeByLocalName(cell, "boolean-value").value()) == "true" ? "TRUE"
                                                                                          : "FALSE";
  if (type == "string") return attributeByLocalName(cell, "string-value").value();
  return {};
}

}  // namespace

std::string odsXmlToMarkup(std::string_view xml, size_t maxOutput) {
  pugi::xml_document doc;
  if (!parseXml(doc, xml)) return {};
  SheetMarkupWriter writer(maxOutput);
  pugi::xml_node sheet, row;  // the sheet and the row being read
  bool stop = false;
  auto enter = [&](const pugi::xml_node& node) {
    if (node.type() != pugi::node_element) return false;
    std::string_view prefix = prefixOf(node.name()), name = localName(node);
    // Office containers are entered except comments, styles, font declarations and scripts.
    if (prefix == "office") return name != "annotation" && name != "automatic-styles" &&
                                   name != "font-face-decls" && name != "scripts";
    // Inside a sheet, elements outside the table namespace are not entered. Outside a sheet they
    // are entered, so the walk can reach the sheets.
    if (prefix != "table") return !sheet;
    if (name == "table") {
      if (sheet) return false;  // a table inside a sheet is not a sheet of its own
      writer.beginSheet(attributeByLocalName(node, "name").value());
      sheet = node;
      return true;
    }
    if (!sheet) return true;
    if (name == "table-row") {
      if (row) return false;
      row = node;
      return true;
    }
    if (name == "table-cell" || name == "covered-table-cell") {
      // A cell is never entered. Its whole subtree is read by cellText, and a cell outside a row
      // is ignored.
      if (row) writer.cell(cellText(node, maxOutput), repeatCount(node, "number-columns-repeated"));
      return false;
    }
    // Row groups and header rows hold rows; columns, shapes and settings hold no cells.
    return name == "table-row-group" || name == "table-header-rows" || name == "table-rows";
  };
  auto leave = [&](const pugi::xml_node& node) {
    // Compares node identity, so leaving the row or sheet that enter recorded closes it, together
    // with the row's repeat count.
    if (node == row) {
      writer.endRow(repeatCount(node, "number-rows-repeated"));
      row = pugi::xml_node();
    } else if (node == sheet) {
      writer.endSheet();
      sheet = pugi::xml_node();
    }
    // Fullness is checked as each element is left, so the walk stops soon after the limit is
    // reached.
    if (writer.full()) stop = true;
  };
  walkXml(doc, enter, leave, stop);
  // A sheet still open when the walk ends is closed unless the writer is already full.
  if (sheet && !writer.full()) writer.endSheet();
  return writer.take();
}

std::string ReadOdsContent(const std::string& path, size_t maxOutput) {
  std::string xml;
  if (!readZipEntry(path, "content.xml", xml)) return {};
  return odsXmlToMarkup(xml, maxOutput);
}

}  // namespace morvane
