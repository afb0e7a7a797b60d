#pragma once

#include <string>
#include <string_view>

namespace morvane {

// An entry inflated past this is refused (zip bombs).
inline constexpr size_t kMaxZipEntry = size_t{256} << 20;

// Text of a Word 2007+ (.docx) file, UTF-8: each paragraph a line ended by CR LF, a tab as a
// tab, a line break as CR LF; runs of one paragraph are joined without a break. Field
// instructions and deleted text are left out. Empty when the file is not a readable .docx.
std::string ReadWordXContent(const std::string& path);

// The same from the XML of "word/document.xml"; trusts nothing in it.
std::string wordXmlToText(std::string_view xml, size_t maxOutput = size_t{64} << 20);

// One entry of a zip archive, inflated; false when it is missing, damaged or larger than
// `maxSize` once inflated.
bool readZipEntry(const std::string& archive, const char* entry, std::string& out,
                  size_t maxSize = kMaxZipEntry);

}  // namespace morvane
