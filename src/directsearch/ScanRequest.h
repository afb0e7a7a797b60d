#pragma once

#include <string>
#include <vector>

namespace morvane {

// One folder scan: the text, the scope folders in list order (each ending with "/") and the
// chosen types (lower-cased extensions with their dot, ".txt").
struct ScanRequest {
  std::string text;
  std::vector<std::string> folders;
  std::vector<std::string> types;
};

}  // namespace morvane
