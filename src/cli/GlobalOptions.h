#pragma once

#include <vector>

namespace morvane::cli {

// The command line with the global options (--home, --data, --drive, --color, --limit with
// their values, --json, --null and its short form -0)
// moved in front of the command, so that they are taken anywhere on the line, as users type
// them ("search --json foo", "search foo --drive DIR"), by every command without it declaring
// them. A "--" ends the options: what follows stays where it is.
std::vector<const char*> globalOptionsFirst(int argc, char** argv);

}  // namespace morvane::cli
