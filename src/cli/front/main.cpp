// morvane-cli as users run it: a search that the running window or daemon answers is asked and
// printed by this small program, which loads none of the engine's libraries (they cost more
// than the search itself); every other command line, and a search that no running program
// answers, goes unchanged to the full command line, morvane-cli-engine beside this executable.
#include "base/ExecutablePath.h"
#include "cli/GlobalOptions.h"
#include "cli/ResultRowOutput.h"
#include "cli/RunningProgram.h"
#include "cli/SearchOptions.h"
#include "engine/DriveRoots.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Replaces this process by the full command line with `args` (args[0] kept, so that it reads
// as what the user typed); returns only when that cannot start.
int runEngine(const std::vector<const char*>& args) {
  // Beside this executable, as it is built and as it is installed.
  const std::string engine = morvane::besideExecutable("morvane-cli-engine");
  std::vector<char*> argv;
  for (const char* a : args) argv.push_back(const_cast<char*>(a));
  argv.push_back(nullptr);
  ::execv(engine.c_str(), argv.data());
  std::cerr << "morvane-cli: cannot start " << engine << ": " << std::strerror(errno) << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace morvane;
  using namespace morvane::cli;
  const std::vector<const char*> asTyped(argv, argv + argc);
  // Only what this program serves is declared: any other command, --help, --version or a
  // mistake fails to parse here and reaches the full command line, which says it as always.
  CLI::App app{"", "morvane-cli"};
  app.require_subcommand(1);
  GlobalOptionValues global;
  addGlobalOptions(app, global);
  SearchOptions search;
  addSearchCommand(app, search);
  size_t globalCount = 0;
  std::vector<const char*> line = globalOptionsFirst(argc, argv, &globalCount);
  try {
    app.parse(static_cast<int>(line.size()), line.data());
  } catch (const CLI::ParseError&) {
    return runEngine(asTyped);
  }
  // A sort (the name sort needs the locale's collation), a timed or a standalone search, a
  // refused drive and a date that does not read are the full command line's.
  if (search.standalone || search.repeat > 0 || !search.sort.empty() ||
      !refusedDriveRoot(global.options.drives).empty())
    return runEngine(asTyped);
  std::string error;
  const std::optional<FilterState> filters = filterStateOf(search.filter, &error);
  if (!filters) return runEngine(asTyped);

  bool failed = false;
  const auto rows = rowsFromRunningProgram(global.options, search.query, *filters, search.filter.sources(), &failed);
  if (rows) {
    printRows(global.rowFormat(), search.query, *rows);
    return 0;
  }
  if (!failed) return runEngine(asTyped);  // none runs: the full command line searches, quietly
  // The running program was asked and did not answer (that was said): the full command line
  // searches by itself without asking it again.
  if (line.size() > globalCount + 1 && std::string_view(line[globalCount + 1]) == "search")
    line.insert(line.begin() + static_cast<ptrdiff_t>(globalCount) + 2, "--standalone");
  return runEngine(line);
}
