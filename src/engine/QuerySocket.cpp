/*
 * Derives the query socket path. A non-empty $MORVANE_QUERY_SOCKET wins; otherwise the program
 * folder, data folder and drive roots, joined by newlines in that order, are checksummed into the
 * file name.
 */
#include "engine/QuerySocket.h"

#include "catalogue/StoredChecksum.h"
#include "platform/UnixSocket.h"

#include <cstdio>
#include <cstdlib>

namespace morvane {

std::string querySocketPath(const DataFolders& folders, const std::vector<DriveMount>& drives, std::string* error) {
  if (const char* named = std::getenv("MORVANE_QUERY_SOCKET"); named && *named) return named;
  const std::string folder = userRuntimeFolder(error);
  if (folder.empty()) return {};
  std::string key = folders.programFolder() + '\n' + folders.getAppDataPath();
  for (const DriveMount& d : drives) key += '\n' + d.root;
  // The name takes 38 characters ("/morvane-query-", 16 hex digits, ".socket"), well within 64.
  char name[64];
  std::snprintf(name, sizeof name, "/morvane-query-%016llx.socket",
                static_cast<unsigned long long>(storedChecksum(key)));
  return folder + name;
}

}  // namespace morvane
