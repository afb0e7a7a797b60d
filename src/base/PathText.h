#pragma once

#include <string>

namespace morvane {

// A folder path as the stored lists and prefix tests want it: ending with "/".
inline std::string withTrailingSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// A folder path without its trailing "/" ("/" itself stays).
inline std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace morvane
