#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace morvane {

// Text of an OpenDocument text or presentation file (.odt, .odp), UTF-8, from its
// "content.xml": every paragraph and heading a line ended by CR LF, in document order (list
// items, table cells, frames and slides are made of paragraphs). A paragraph that holds others
// (a note's body, a text box in a frame) gives its own line first and theirs after it. Slide
// notes follow their slide. Comments, tracked deletions and index templates are left out.
// Empty when the file is not a readable OpenDocument archive.
std::string ReadOdfText(const std::string& path, size_t maxOutput = size_t{64} << 20);

// The same from the XML of "content.xml"; trusts nothing in it.
std::string odfXmlToText(std::string_view xml, size_t maxOutput = size_t{64} << 20);

// The paragraphs below `root` as lines, as above (for a spreadsheet cell's text).
std::string odfTextBelow(const pugi::xml_node& root, size_t maxOutput);

}  // namespace morvane
