#pragma once

#include "cli/ResultRowOutput.h"
#include "engine/EngineOptions.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace morvane::cli {

// The options every command takes: the folders and drives, and how result rows print.
struct GlobalOptionValues {
  EngineOptions options;
  bool json = false;
  // How result rows print (ResultRowOutput): --color auto|always|never, -0/--null, --limit N.
  std::string color = "auto";
  bool nulls = false;
  int64_t limit = -1;

  RowFormat rowFormat() const;
};

// Declares --home, --data, --drive, --json, --color, --null and --limit on `app` (the full
// command line and its front parse them alike).
void addGlobalOptions(CLI::App& app, GlobalOptionValues& values);

// The command line with the global options (--home, --data, --drive, --color, --limit with
// their values, --json, --null and its short form -0)
// moved in front of the command, so that they are taken anywhere on the line, as users type
// them ("search --json foo", "search foo --drive DIR"), by every command without it declaring
// them. A "--" ends the options: what follows stays where it is. *globalCount, when given, is
// the number of arguments moved to the front (the command's own words start after them).
std::vector<const char*> globalOptionsFirst(int argc, char** argv, size_t* globalCount = nullptr);

}  // namespace morvane::cli
