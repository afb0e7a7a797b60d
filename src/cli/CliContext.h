#pragma once

#include "cli/GlobalOptions.h"
#include "cli/ResultRowOutput.h"
#include "engine/Engine.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace morvane::cli {

// What every command shares: the global options and the engine, made on first use so that
// `--help` and bad usage never touch the settings file.
class CliContext : public GlobalOptionValues {
public:
  Engine& engine() {
    if (!engine_) engine_ = std::make_unique<Engine>(options);
    return *engine_;
  }

  // The command that was chosen sets this; its result is the exit status.
  std::function<int()> action;

private:
  std::unique_ptr<Engine> engine_;
};

// A command registers itself from its own source file, so adding a command never touches
// another command's file.
using CommandSetup = void (*)(CLI::App& app, CliContext& ctx);
struct CommandRegistration {
  CommandRegistration(const char* name, CommandSetup setup);
};
const std::vector<std::pair<const char*, CommandSetup>>& registeredCommands();

// Failure of a command: message to standard error, exit status 1.
int fail(const std::string& message);

}  // namespace morvane::cli
