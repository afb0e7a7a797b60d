#pragma once

#include <cstdint>
#include <string>

namespace morvane {

// The first result tab's caption once a set is published: "name (count)".
std::string resultCaption(const std::string& pcName, size_t count);

// Size of the file or folder at `path` as a directory listing reports it; 0 when there is
// nothing there.
int64_t getfilesize1(const std::string& path);

}  // namespace morvane
