#pragma once

#include "cli/CliContext.h"

#include <functional>
#include <string>

namespace morvane::cli {

// The "daemon" command keeps the catalogue and the word index current until it is stopped.
// Other services join it from their own files: their setup calls daemonCommand(app, ctx) to
// get the one "daemon" subcommand (made on first use), adds its own flags to it, and calls
// addDaemonPart with what to start once the catalogue and the index are current and what to
// stop at the end. A part whose start fails ends the daemon with its message.
CLI::App& daemonCommand(CLI::App& app, CliContext& ctx);

struct DaemonPart {
  std::string name;
  // Returns false with a message in *error when it cannot start. Called on the daemon's thread.
  std::function<bool(Engine& engine, std::string* error)> start;
  std::function<void()> stop;
};
void addDaemonPart(CliContext& ctx, DaemonPart part);

}  // namespace morvane::cli
