#include "search/ResultCaption.h"

#include <sys/stat.h>

namespace morvane {

std::string resultCaption(const std::string& pcName, size_t count) {
  return pcName + " (" + std::to_string(count) + ")";
}

int64_t getfilesize1(const std::string& path) {
  struct stat st {};
  // lstat: a listing reports the link itself, not what it points to.
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
}

}  // namespace morvane
