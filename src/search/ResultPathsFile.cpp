#include "search/ResultPathsFile.h"

#include "app/AtomicFile.h"
#include "app/TextLines.h"

namespace morvane {

bool saveResultPaths(const std::vector<std::string>& paths, const std::string& file) {
  return writeFileAtomically(file, joinLinesCrLf(paths));
}

}  // namespace morvane
