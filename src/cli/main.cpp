#include "cli/CliContext.h"
#include "cli/CommandHint.h"
#include "cli/GlobalOptions.h"
#include "engine/DriveRoots.h"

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
  std::cerr << "morvane-cli: " << message << "\n";
  return 1;
}

}  // namespace morvane::cli

int main(int argc, char** argv) {
  using namespace morvane::cli;
  CLI::App app{"Morvane desktop search, without windows", "morvane-cli"};
  app.set_version_flag("--version", std::string(morvane::kProductName) + " " + morvane::kVersion);
  app.require_subcommand(1);

  CliContext ctx;
  app.add_option("--home", ctx.options.home, "program folder (Setting.ini, DebugLog.txt)");
  app.add_option("--data", ctx.options.data, "application-data folder (word index, shares)");
  // One folder per --drive, repeated for more, so that a command's own words after it are
  // not taken as folders ("search --drive DIR foo").
  app.add_option("--drive", ctx.options.drives, "catalogue this root instead of the local disks (repeatable)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_flag("--json", ctx.json,
               "one JSON object per result row: RecordType, filePath, Size1, FileDate1, WordStr");
  app.add_option("--color", ctx.color,
                 "auto: aligned columns with a header and colour on a terminal, tab-separated when "
                 "piped; always: the terminal form anywhere; never: no colour")
      ->check(CLI::IsMember({"auto", "always", "never"}));
  app.add_flag("--null", ctx.nulls, "(or -0) print only the paths of result rows, each ended by NUL, for xargs -0");
  app.add_option("--limit", ctx.limit, "print at most N result rows")->check(CLI::PositiveNumber);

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
