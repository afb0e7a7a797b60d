#pragma once

#include <string>
#include <string_view>

namespace morvane {

// Plain text of an RTF document, UTF-8, each paragraph, line break, section, page and table
// row ending in CR LF and each table cell in a tab. Trusts nothing: any bytes give some text
// (possibly empty) in time linear in the input; output stops at `maxOutput` bytes.
std::string rtfToText(std::string_view rtf, size_t maxOutput = size_t{64} << 20);

}  // namespace morvane
