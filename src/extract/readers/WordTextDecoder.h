#pragma once

#include <string>
#include <string_view>

namespace morvane {

// The streams of a Word 97-2003 compound file that hold its text.
struct WordStreams {
  std::string_view wordDocument;
  std::string_view table0;  // "0Table"
  std::string_view table1;  // "1Table"
};

// The text of a Word 97-2003 document, UTF-8: main text, then footnotes, headers and footers,
// comments, endnotes and text boxes. The file information block names the table stream and the
// piece table, whose pieces are 8-bit (code page 1252) or UTF-16. A paragraph, line, page or
// section end becomes CR LF, a table cell end a tab, a table row end (told by the paragraph
// property pages) CR LF; of a field only its shown result is kept, never its instruction.
// Encrypted documents and older formats (Word 6/95) give the empty string.
// Trusts nothing in the streams: every offset and count is checked against the stream it
// points into, and a piece or property page that points outside is skipped. Output stops at
// `maxOutput` bytes.
std::string decodeWordText(const WordStreams& streams, size_t maxOutput = size_t{64} << 20);

}  // namespace morvane
