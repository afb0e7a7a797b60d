#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// Text of an EPUB book, UTF-8: the (X)HTML documents of its spine in reading order, tags
// removed. Block elements (paragraphs, headings, list items, table cells, divisions) and line
// breaks end lines (CR LF); white space collapses to one blank; scripts and styles are left
// out. Empty when the file is not a readable EPUB.
std::string ReadEpubContent(const std::string& path, size_t maxOutput = size_t{64} << 20);

// The text of one XHTML document; a document that is not well-formed XML has its tags
// removed instead. Trusts nothing in it.
std::string xhtmlToText(std::string_view xml, size_t maxOutput = size_t{64} << 20);

// The spine of the package document at `opfPart`: the documents' part names in reading order.
std::vector<std::string> spineDocuments(std::string_view opfXml, std::string_view opfPart);

}  // namespace morvane
