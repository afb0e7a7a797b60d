/*
 * Writes the result paths as CR LF-ended lines through an atomic replace of the file.
 */
#include "search/ResultPathsFile.h"

#include "base/FileIO.h"
#include "base/Text.h"

namespace morvane {

bool saveResultPaths(const std::vector<std::string>& paths, const std::string& file) {
  return writeFileAtomically(file, joinLinesCrLf(paths));
}

}  // namespace morvane
