#pragma once

#include "base/DataFolders.h"
#include "platform/MountTable.h"

#include <string>
#include <vector>

namespace morvane {

// Where the window or the daemon of these folders and drives answers queries: a socket in the
// user's runtime folder (platform/UnixSocket.h) named after a checksum of the program folder,
// the data folder and the drive roots, so that a program on other folders or drives is never
// asked. $MORVANE_QUERY_SOCKET names another path (tests, several programs side by side).
// Empty, with the reason in *error, when there is no private folder to put it in.
std::string querySocketPath(const DataFolders& folders, const std::vector<DriveMount>& drives, std::string* error);

}  // namespace morvane
