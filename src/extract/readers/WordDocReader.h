#pragma once

#include <string>

namespace morvane {

// Text of a Word 97-2003 (.doc) file, UTF-8; empty when the file cannot be read as one.
// Opens the compound file with libgsf; the text itself is decoded by decodeWordText.
std::string ReadWordContent(const std::string& path);

}  // namespace morvane
