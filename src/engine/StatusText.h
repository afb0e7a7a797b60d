#pragma once

#include <ctime>
#include <string>

namespace morvane {

// Times in `morvane-cli status`: local "YYYY-MM-DD HH:MM:SS".
std::string localTimeText(std::time_t t);
// When the file was last written, or "never" when it is not there.
std::string fileWrittenText(const std::string& path);

}  // namespace morvane
