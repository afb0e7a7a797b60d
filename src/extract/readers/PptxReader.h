#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvane {

// Text of a PowerPoint 2007+ presentation (.pptx), UTF-8: slide by slide in the presentation's
// order, each slide's paragraphs as lines ended by CR LF, then its notes' paragraphs. Slide
// numbers and the fallback copies of alternate content are left out. Empty when the file is not
// a readable .pptx.
std::string ReadPptxContent(const std::string& path, size_t maxOutput = size_t{64} << 20);

// The paragraphs of one slide or notes part; trusts nothing in the XML.
std::string pptxSlideXmlToText(std::string_view xml, size_t maxOutput = size_t{64} << 20);

}  // namespace morvane
