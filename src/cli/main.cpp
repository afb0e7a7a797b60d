#include "base/Text.h"
#include "cli/CliContext.h"
#include "cli/CommandHint.h"
#include "cli/GlobalOptions.h"
#include "engine/DriveRoots.h"

#include <sys/prctl.h>

#include <cstdlib>
#include <iostream>

namespace morvane::cli {

namespace {
std::vector<std::pair<const char*, CommandSetup>>& registry() {
  static std::vector<std::pair<const char*, CommandSetup>> commands;
  return commands;
}
}  // namespace

CommandRegistration::CommandRegistration(const char* name, CommandSetup setup) {
  registry().emplace_back(name, setup);
}

const std::vector<std::pair<const char*, CommandSetup>>& registeredCommands() {
  return registry();
}

int fail(const std::string& message) {
  // Messages carry paths and names from the disk: a name cannot send the terminal its own
  // escape sequences, nor start a line that reads as another message.
  std::cerr << "morvane-cli: " << escapeControlCharacters(message) << "\n";
  return 1;
}

}  // namespace morvane::cli

int main(int argc, char** argv) {
  using namespace morvane::cli;
  // Started as morvane-cli-engine by the front (cli/front/), it still shows as the command the
  // user ran: in ps and pgrep, and in "held by morvane-cli (pid N)" of the index writer lock.
  ::prctl(PR_SET_NAME, "morvane-cli", 0, 0, 0);
  CLI::App app{"Morvane desktop search, without windows", "morvane-cli"};
  app.set_version_flag("--version", std::string(morvane::kProductName) + " " + morvane::kVersion);
  app.require_subcommand(1);

  CliContext ctx;
  addGlobalOptions(app, ctx);

  auto commands = registeredCommands();
  std::sort(commands.begin(), commands.end(),
            [](const auto& a, const auto& b) { return std::string_view(a.first) < b.first; });
  for (const auto& [name, setup] : commands) setup(app, ctx);

  try {
    const std::vector<const char*> line = globalOptionsFirst(argc, argv);
    if (const std::string hint = unknownCommandHint(app, line); !hint.empty()) return fail(hint);
    app.parse(static_cast<int>(line.size()), line.data());
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  if (!ctx.action) return fail("no command given (see --help)");
  if (const std::string refused = morvane::refusedDriveRoot(ctx.options.drives); !refused.empty())
    return fail(refused);
  try {
    return ctx.action();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}
