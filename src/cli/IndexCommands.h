#pragma once

#include "cli/CliContext.h"

namespace morvane::cli {

// The "index" command group. Each index subcommand may live in its own file: its setup calls
// indexCommandGroup(app), which makes the group on first use, and adds itself to it.
CLI::App& indexCommandGroup(CLI::App& app);

// Reads the stored word index into the engine's memory. False (with a message on standard
// error) when there is no stored index.
bool loadStoredIndex(CliContext& ctx);

}  // namespace morvane::cli
