#pragma once

#include <string>

namespace morvane {

// The running executable's full path (/proc/self/exe); empty when it cannot be read.
std::string runningExecutable();

// A program beside the running executable: its folder + "/" + name (the bare name when the
// executable's path cannot be read). Installed and built programs sit side by side.
std::string besideExecutable(const std::string& name);

}  // namespace morvane
