#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvane {

// The cells of an OpenDocument spreadsheet (.ods) in the spreadsheet markup of the .xls
// reader (see SheetMarkupWriter), UTF-8. A cell gives the text the sheet shows (its
// paragraphs, joined by a blank); a cell without shown text gives its value, numbers as the
// general format shows them. Comments are left out. Empty when the file is not a readable
// OpenDocument archive.
std::string ReadOdsContent(const std::string& path, size_t maxOutput = size_t{64} << 20);

// The same from the XML of "content.xml"; trusts nothing in it.
std::string odsXmlToMarkup(std::string_view xml, size_t maxOutput = size_t{64} << 20);

}  // namespace morvane
