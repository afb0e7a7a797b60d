#pragma once

#include <string>
#include <string_view>

namespace morvane {

// Text of a Word 2007+ (.docx) file, UTF-8: each paragraph a line ended by CR LF, a tab as a
// tab, a line break as CR LF; runs of one paragraph are joined without a break. Field
// instructions and deleted text are left out. Empty when the file is not a readable .docx.
std::string ReadWordXContent(const std::string& path);

// The same from the XML of "word/document.xml"; trusts nothing in it.
std::string wordXmlToText(std::string_view xml, size_t maxOutput = size_t{64} << 20);

}  // namespace morvane
