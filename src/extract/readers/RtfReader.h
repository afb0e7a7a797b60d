#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morvane {

// Plain text of an RTF document, UTF-8, each paragraph, line break, section, page and table
// row ending in CR LF and each table cell in a tab. Trusts nothing: any bytes give some text
// (possibly empty) in time linear in the input; output stops at `maxOutput` bytes. Memory is
// the text plus a fixed amount: saved group states are bounded (nested groups of one state
// cost one entry; past the bound groups share their parent's state) and code-page bytes are
// decoded in parts.
std::string rtfToText(std::string_view rtf, size_t maxOutput = size_t{64} << 20);

// The same, read from `fd` a block at a time, no further than `size` bytes: the document itself
// is never held whole.
std::string rtfFileToText(int fd, uint64_t size, size_t maxOutput = size_t{64} << 20);

}  // namespace morvane
